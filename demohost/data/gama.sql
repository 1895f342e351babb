-- Company "GAMA 3" ("Gama, v.o.s."): an identifier with a blank and a caption with a comma,
-- and an own record without any bank connection, so the company query gives its IČO and name
-- with an empty account and bank code.

INSERT INTO FirmaSet (UID, ICO, DIC, NAZEV) VALUES
    (9001, '04511247', NULL, 'Gama, v.o.s.');

INSERT INTO Doklad (UID, ZKRATKA, NAZEV) VALUES
    (1, 'FAV', 'Faktura vydaná');

INSERT INTO AdresarFirem (UID, NAZEV, ICO, MISTO) VALUES
    (101, 'Truhlářství Kříž', '12345679', 'Kutná Hora'),
    (102, 'Hotel "Na Výsluní", s.r.o.', '29876543', 'Špindlerův Mlýn');

INSERT INTO BankovniSpojeni (UID, LINK_UID, PRIMARNI, BANKOVNI_UCET, BANKOVNI_KOD) VALUES
    (201, 101, 1, '1122334455', '5500'),
    (202, 102, 1, '2233445566', '0800');

INSERT INTO ZavazekPohledavka (UID, PZ, DOKLAD_UID, DOKLAD_CISLO, DOKLAD_POSTFIX, VAR_SYMBOL, KON_SYMBOL,
                               DATUM_VYSTAVENI, DPH_DATUM, DATUM_SPLATNOSTI, CELKEM, MENA_CASTKA, MENA_UID, FIRMA_UID) VALUES
    (1001, 'P', 1, '2024/017', NULL, '2024017', '0308', '2024-10-07', '2024-10-07', '2024-10-21', 18876.00, 0, 1, 101),
    (1002, 'P', 1, '2024/018', NULL, '2024018', '0308', '2024-10-14', '2024-10-14', '2024-10-28', 6534.00, 0, 1, 102),
    (1003, 'P', 1, '2024/019', NULL, '2024019', NULL, '2024-10-30', '2024-10-30', '2024-11-13', 1573.00, 0, 1, 102),
    (1004, 'P', 1, '2024/020', NULL, '2024020', '0308', '2024-11-05', '2024-11-05', '2024-11-19', 24200.00, 0, 1, 101);

INSERT INTO ZavazekPohledavkaVazba (UID, ZP_UID, UHRAZENO, UHRAZENO_CIZI) VALUES
    (2001, 1001, 0, 0),
    (2002, 1002, 3000.00, 0),
    (2003, 1003, 0, 0),
    (2004, 1004, 0, 0);
