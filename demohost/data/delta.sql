-- Company DELTA: a company in liquidation. The configuration has it ask a question before its
-- list is loaded and refuse to be closed; its data is a handful of ordinary receivables.

INSERT INTO FirmaSet (UID, ICO, DIC, NAZEV) VALUES
    (9001, '49240030', 'CZ49240030', 'Delta Trans a.s. v likvidaci');

INSERT INTO BankovniSpojeni (UID, LINK_UID, PRIMARNI, BANKOVNI_UCET, BANKOVNI_KOD) VALUES
    (9101, 9001, 0, '4070217', '0100'),
    (9102, 9001, 1, '500600700', '0300');

INSERT INTO Doklad (UID, ZKRATKA, NAZEV) VALUES
    (1, 'FV', 'Faktura vydaná');

INSERT INTO AdresarFirem (UID, NAZEV, ICO, MISTO) VALUES
    (101, 'Spedice Morava, spol. s r.o.', '18826977', 'Ostrava');

INSERT INTO BankovniSpojeni (UID, LINK_UID, PRIMARNI, BANKOVNI_UCET, BANKOVNI_KOD) VALUES
    (201, 101, 1, '160987123', '0300');

INSERT INTO ZavazekPohledavka (UID, PZ, DOKLAD_UID, DOKLAD_CISLO, DOKLAD_POSTFIX, VAR_SYMBOL, KON_SYMBOL,
                               DATUM_VYSTAVENI, DPH_DATUM, DATUM_SPLATNOSTI, CELKEM, MENA_CASTKA, MENA_UID, FIRMA_UID) VALUES
    (1001, 'P', 1, '240301', NULL, '240301', '0308', '2024-03-01', '2024-03-01', '2024-03-31', 87120.00, 0, 1, 101),
    (1002, 'P', 1, '240302', NULL, '240302', '0308', '2024-04-02', '2024-04-02', '2024-05-02', 43560.00, 0, 1, 101);

INSERT INTO ZavazekPohledavkaVazba (UID, ZP_UID, UHRAZENO, UHRAZENO_CIZI) VALUES
    (2001, 1001, 20000.00, 0),
    (2002, 1002, 0, 0);
