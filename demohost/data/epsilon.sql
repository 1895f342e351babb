-- A company whose database lacks the payment records: the receivables query fails with the
-- database's own message ("no such table: ZavazekPohledavkaVazba"), which the program shows.

DROP TABLE ZavazekPohledavkaVazba;

INSERT INTO FirmaSet (UID, ICO, DIC, NAZEV) VALUES
    (9001, '11223344', NULL, 'Epsilon s.r.o. (poškozená data)');
