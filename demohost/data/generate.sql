-- A generated company for measuring: N receivables, every one with something left to pay, so
-- that the receivables list has exactly N rows. N comes from the one-row table temp.Generator,
-- which whoever runs this script creates first (after schema.sql):
--     CREATE TEMP TABLE Generator AS SELECT 100000 AS N;
-- One customer per hundred receivables (at least 50), most with one or two bank connections;
-- every seventh receivable is in euros, every fifth partly paid.

INSERT INTO FirmaSet (UID, ICO, DIC, NAZEV) VALUES
    (9001, '26845123', 'CZ26845123', 'Velkoobchod Haná a.s.');

INSERT INTO BankovniSpojeni (UID, LINK_UID, PRIMARNI, BANKOVNI_UCET, BANKOVNI_KOD) VALUES
    (9101, 9001, 1, '2101234567', '2010');

INSERT INTO Doklad (UID, ZKRATKA, NAZEV) VALUES
    (1, 'FV', 'Faktura vydaná'),
    (2, 'FVE', 'Faktura vydaná v EUR');

INSERT INTO AdresarFirem (UID, NAZEV, ICO, MISTO)
WITH RECURSIVE n(i) AS (
    SELECT 1
    UNION ALL
    SELECT i + 1 FROM n WHERE i < max(50, (SELECT N FROM temp.Generator) / 100)
)
SELECT 100000000 + i,
       json_extract('["Agro","Stavby","Elektro","Kovo","Dřevo","Textil","Potraviny","Auto","Sklo","Papír"]',
                    '$[' || (i % 10) || ']')
           || ' ' ||
       json_extract('["Morava","Čechy","Haná","Vysočina","Šumava","Podřipsko","Slovácko"]', '$[' || (i % 7) || ']')
           || CASE WHEN i % 3 = 0 THEN ', s.r.o.' WHEN i % 3 = 1 THEN ' a.s.' ELSE ' ' || i END,
       CASE WHEN i % 17 = 0 THEN NULL ELSE printf('%08d', 20000000 + (i * 7919) % 79999999) END,
       json_extract('["Praha","Brno","Ostrava","Plzeň","Olomouc","Zlín","České Budějovice","Jihlava"]',
                    '$[' || (i % 8) || ']')
FROM n;

INSERT INTO BankovniSpojeni (UID, LINK_UID, PRIMARNI, BANKOVNI_UCET, BANKOVNI_KOD)
SELECT 200000000 + (UID - 100000000) * 2, UID, 1,
       printf('%d', 1000000000 + ((UID - 100000000) * 104729) % 8999999999), '0800'
FROM AdresarFirem WHERE UID % 11 != 0;

INSERT INTO BankovniSpojeni (UID, LINK_UID, PRIMARNI, BANKOVNI_UCET, BANKOVNI_KOD)
SELECT 200000001 + (UID - 100000000) * 2, UID, 0,
       printf('19-%d', 100000000 + ((UID - 100000000) * 15485863) % 899999999), '0100'
FROM AdresarFirem WHERE UID % 4 = 0;

INSERT INTO ZavazekPohledavka (UID, PZ, DOKLAD_UID, DOKLAD_CISLO, DOKLAD_POSTFIX, VAR_SYMBOL, KON_SYMBOL,
                               DATUM_VYSTAVENI, DPH_DATUM, DATUM_SPLATNOSTI, CELKEM, MENA_CASTKA, MENA_UID, FIRMA_UID)
WITH RECURSIVE n(i) AS (
    SELECT 1
    UNION ALL
    SELECT i + 1 FROM n WHERE i < (SELECT N FROM temp.Generator)
),
customers(c) AS (SELECT count(*) FROM AdresarFirem)
SELECT i, 'P',
       CASE WHEN i % 7 = 0 THEN 2 ELSE 1 END,
       printf('%07d', i), NULL, printf('25%08d', i),
       CASE WHEN i % 9 = 0 THEN NULL ELSE '0308' END,
       date('2024-01-01', '+' || (i % 700) || ' days'),
       CASE WHEN i % 50 = 0 THEN NULL ELSE date('2024-01-01', '+' || (i % 700) || ' days') END,
       date('2024-01-01', '+' || (i % 700 + 14 + (i % 3) * 16) || ' days'),
       CASE WHEN i % 7 = 0 THEN round(((i * 37) % 9000 + 100) * 25.24, 2)
            ELSE round((i * 7919) % 250000 + 100 + (i % 100) / 100.0, 2) END,
       CASE WHEN i % 7 = 0 THEN ((i * 37) % 9000 + 100) ELSE 0 END,
       CASE WHEN i % 7 = 0 THEN 2 ELSE 1 END,
       100000001 + i % (SELECT c FROM customers)
FROM n;

INSERT INTO ZavazekPohledavkaVazba (UID, ZP_UID, UHRAZENO, UHRAZENO_CIZI)
SELECT UID, UID,
       CASE WHEN MENA_CASTKA = 0 AND UID % 5 = 0 THEN round(CELKEM / 2, 2) ELSE 0 END,
       CASE WHEN MENA_CASTKA != 0 AND UID % 5 = 0 THEN round(MENA_CASTKA / 3, 2) ELSE 0 END
FROM ZavazekPohledavka;
