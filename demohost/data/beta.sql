-- Company BETA ("Beta, s.r.o.", a caption with a comma): every receivable is paid, so its list
-- is empty, while its own details are filled. It has unpaid payables, which are never listed.

INSERT INTO FirmaSet (UID, ICO, DIC, NAZEV) VALUES
    (9001, '63998530', 'CZ63998530', 'Beta obchodní, s.r.o.');

INSERT INTO BankovniSpojeni (UID, LINK_UID, PRIMARNI, BANKOVNI_UCET, BANKOVNI_KOD) VALUES
    (9101, 9001, 1, '35-4455667788', '0100');

INSERT INTO Doklad (UID, ZKRATKA, NAZEV) VALUES
    (1, 'FV', 'Faktura vydaná'),
    (5, 'FP', 'Faktura přijatá');

INSERT INTO AdresarFirem (UID, NAZEV, ICO, MISTO) VALUES
    (101, 'Kovo Jihlava s.r.o.', '26912121', 'Jihlava'),
    (102, 'Papírnictví U Řeky', '87654321', 'Písek');

INSERT INTO ZavazekPohledavka (UID, PZ, DOKLAD_UID, DOKLAD_CISLO, DOKLAD_POSTFIX, VAR_SYMBOL, KON_SYMBOL,
                               DATUM_VYSTAVENI, DPH_DATUM, DATUM_SPLATNOSTI, CELKEM, MENA_CASTKA, MENA_UID, FIRMA_UID) VALUES
    (1001, 'P', 1, '240001', NULL, '240001', '0308', '2024-05-02', '2024-05-02', '2024-05-16', 12100.00, 0, 1, 101),
    (1002, 'P', 1, '240002', NULL, '240002', '0308', '2024-06-03', '2024-06-03', '2024-06-17', 2420.00, 0, 1, 102),
    (1003, 'P', 1, '240003', NULL, '240003', '0308', '2024-07-01', '2024-07-01', '2024-07-15', 847.00, 0, 1, 102),
    (1004, 'Z', 5, '240501', NULL, '5550001', '0308', '2024-10-01', '2024-10-01', '2024-10-15', 30250.00, 0, 1, 101),
    (1005, 'Z', 5, '240502', NULL, '5550002', '0308', '2024-10-15', '2024-10-15', '2024-10-29', 1694.00, 0, 1, 102);

INSERT INTO ZavazekPohledavkaVazba (UID, ZP_UID, UHRAZENO, UHRAZENO_CIZI) VALUES
    (2001, 1001, 12100.00, 0),
    (2002, 1002, 2420.00, 0),
    (2003, 1003, 846.9995, 0),  -- 0.0005 left: below the limit
    (2004, 1004, 0, 0),
    (2005, 1005, 0, 0);
