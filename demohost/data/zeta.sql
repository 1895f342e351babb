-- Company ZETA: a glass and ceramics wholesaler whose receivables show every kind of row that the
-- check before sending finds: errors (the file would carry cut, changed or unreadable data),
-- warnings (a factor is likely to refuse the row) and clean rows. Each row that is not clean has
-- exactly one thing wrong, said in its comment; everything else about it is as a clean row's.
--
-- Clean rows were issued in November 2026 and fall due far ahead (2030), so that they stay clean
-- whatever day the demo runs on (the tests' clock shows 5 January 2027). A date that cannot be
-- read has no row: the host's date columns are DATE, which the database checks and the host hands
-- over as dates.
-- UIDs are unique across tables, as the host's are.

INSERT INTO FirmaSet (UID, ICO, DIC, NAZEV) VALUES
    (9001, '08812345', 'CZ08812345', 'Zeta sklo a keramika s.r.o.');

INSERT INTO BankovniSpojeni (UID, LINK_UID, PRIMARNI, BANKOVNI_UCET, BANKOVNI_KOD) VALUES
    (9101, 9001, 1, '2801234567', '2010');

INSERT INTO Doklad (UID, ZKRATKA, NAZEV) VALUES
    (1, 'FV', 'Faktura vydaná'),
    (2, 'DV', 'Dobropis vydaný');

INSERT INTO AdresarFirem (UID, NAZEV, ICO, MISTO) VALUES
    -- Customers with nothing wrong about them.
    (101, 'Ostravské sklo a.s.', '45193410', 'Ostrava'),
    (102, 'Česká keramika s.r.o.', '26712121', 'Karlovy Vary'),
    (103, 'Šumavské dřevo, družstvo', '60071371', 'Vimperk'),
    (104, 'Účetní kancelář Řeháková', '71234567', 'Žďár nad Sázavou'),
    (105, 'Žatecký chmel a.s.', '49903209', 'Žatec'),
    -- Customers with one thing wrong.
    (111, 'Kovo Brandýs s.r.o.', 'CZ27082440', 'Brandýs nad Labem'),      -- IČO with letters (the VAT number)
    (112, 'Pila Hrušov s.r.o.', '123456789', 'Hrušov'),                   -- IČO of 9 digits
    (113, 'Stavby Dunaj s.r.o.', '25596641', 'Břeclav'),                  -- an IBAN as the account
    (114, 'Marmara Hellas A.E.', '99001122', 'Θεσσαλονίκη'),              -- a place outside code page 1250
    (115, 'Sklenářství Bém', NULL, 'Kolín');                               -- no IČO

INSERT INTO BankovniSpojeni (UID, LINK_UID, PRIMARNI, BANKOVNI_UCET, BANKOVNI_KOD) VALUES
    (201, 101, 1, '1234567890', '0800'),
    (202, 102, 1, '2345678901', '0100'),
    (203, 103, 1, '2000145399', '0800'),
    (204, 104, 1, '3456789012', '2010'),
    (205, 105, 1, '4567890123', '0300'),
    (211, 111, 1, '5678901234', '0600'),
    (212, 112, 1, '6789012345', '2700'),
    (213, 113, 1, 'CZ6508000000192000145399', '0800'),                 -- 24 characters, the field holds 16
    (214, 114, 1, '7890123456', '0100'),
    (215, 115, 1, '8901234567', '5500');

-- MENA_UID 1: crowns.
INSERT INTO ZavazekPohledavka (UID, PZ, DOKLAD_UID, DOKLAD_CISLO, DOKLAD_POSTFIX, VAR_SYMBOL, KON_SYMBOL,
                               DATUM_VYSTAVENI, DPH_DATUM, DATUM_SPLATNOSTI, CELKEM, MENA_CASTKA, MENA_UID, FIRMA_UID) VALUES
    -- Clean rows.
    (1001, 'P', 1, '260101', NULL, '260101', '0308', '2026-11-01', '2026-11-01', '2030-06-30', 48400.00, 0, 1, 101),
    (1002, 'P', 1, '260102', NULL, '260102', '0308', '2026-11-02', '2026-11-02', '2030-06-30', 12705.50, 0, 1, 102),
    (1003, 'P', 1, '260103', NULL, '260103', '0308', '2026-11-03', '2026-11-03', '2030-06-30', 3630.00, 0, 1, 103),
    (1004, 'P', 1, '260104', NULL, '260104', '0308', '2026-11-04', '2026-11-04', '2030-06-30', 96800.00, 0, 1, 104),
    (1005, 'P', 1, '260105', NULL, '260105', '0308', '2026-11-07', '2026-11-07', '2030-06-30', 7260.00, 0, 1, 105),
    (1006, 'P', 1, '260106', NULL, '260106', '0308', '2026-11-08', '2026-11-08', '2030-06-30', 15125.00, 0, 1, 102),
    -- Errors.
    (1011, 'P', 1, '260111', NULL, '1234567890123456789012345', '0308', '2026-11-09', '2026-11-09', '2030-06-30', 2420.00, 0, 1, 101),  -- VS of 25 digits
    (1012, 'P', 1, '260112', NULL, NULL, '0308', '2026-11-09', '2026-11-09', '2030-06-30', 3025.00, 0, 1, 102),                       -- no VS
    (1013, 'P', 1, '260113', NULL, '2024/15', '0308', '2026-11-10', '2026-11-10', '2030-06-30', 1815.00, 0, 1, 103),                  -- VS with a slash
    (1014, 'P', 1, '260114', NULL, '260114', '12345678901', '2026-11-10', '2026-11-10', '2030-06-30', 605.00, 0, 1, 104),             -- KS of 11 digits
    (1015, 'P', 1, '260115', NULL, '260115', '0308', '2026-11-11', '2026-11-11', '2030-06-30', 9680.00, 0, 1, 111),                   -- IČO with letters
    (1016, 'P', 1, '260116', NULL, '260116', '0308', '2026-11-11', '2026-11-11', '2030-06-30', 4840.00, 0, 1, 112),                   -- IČO of 9 digits
    (1017, 'P', 1, '260117', NULL, '260117', '0308', '2026-11-14', '2026-11-14', '2030-06-30', 21538.00, 0, 1, 113),                  -- IBAN as the account
    (1018, 'P', 1, '260118', NULL, '260118', '0308', '2026-11-14', '2026-11-14', '2030-06-30', 33275.00, 0, 1, 114),                  -- place outside code page 1250
    (1019, 'P', 1, '260119', NULL, '260119', '0308', '2026-11-15', '2026-11-15', '2030-06-30', 1234.567, 0, 1, 105),                  -- three decimals
    -- Warnings. The zero amount and the credit note are listed only because a negative payment in
    -- a foreign currency (a correction) leaves "something to pay" by the list's second condition;
    -- what is left to pay in crowns is then the amount itself.
    (1021, 'P', 1, '260121', NULL, '260121', '0308', '2026-11-15', '2026-11-15', '2030-06-30', 0.00, 0, 1, 101),                      -- zero amount
    (1022, 'P', 2, '260122', NULL, '260122', '0308', '2026-11-16', '2026-11-16', '2030-06-30', -1210.00, 0, 1, 102),                  -- a credit note
    (1023, 'P', 1, '010123', NULL, '10123', '0308', '2001-03-01', '2001-03-01', '2001-03-31', 5445.00, 0, 1, 103),                    -- due in 2001
    (1024, 'P', 1, '260124', NULL, '260124', '0308', '2026-11-17', '2026-11-17', '2030-06-30', 1210.00, 0, 1, 115),                   -- no IČO
    (1025, 'P', 1, '260125', NULL, '260125', '0308', '2026-11-17', '2026-11-17', '2030-06-30', 18150.00, 0, 1, 101),                  -- the same VS for the same customer
    (1026, 'P', 1, '260126', NULL, '260125', '0308', '2026-11-18', '2026-11-18', '2030-06-30', 2500.00, 0, 1, 101);                   -- (twice)

INSERT INTO ZavazekPohledavkaVazba (UID, ZP_UID, UHRAZENO, UHRAZENO_CIZI) VALUES
    (2001, 1001, 0, 0), (2002, 1002, 0, 0), (2003, 1003, 0, 0), (2004, 1004, 0, 0),
    (2005, 1005, 0, 0),
    (2006, 1006, 5125.00, 0),       -- partly paid: 10000 left
    (2011, 1011, 0, 0), (2012, 1012, 0, 0), (2013, 1013, 0, 0), (2014, 1014, 0, 0),
    (2015, 1015, 0, 0), (2016, 1016, 0, 0), (2017, 1017, 0, 0), (2018, 1018, 0, 0),
    (2019, 1019, 0, 0),
    (2021, 1021, 0, -1.00),
    (2022, 1022, 0, -1.00),
    (2023, 1023, 0, 0), (2024, 1024, 0, 0), (2025, 1025, 0, 0), (2026, 1026, 0, 0);
