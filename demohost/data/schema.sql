-- The host's tables, as far as the program's two statements touch them.
-- Types: amounts are REAL (the host hands them over as currency), dates DATE as 'YYYY-MM-DD',
-- identifiers INTEGER, texts VARCHAR/NVARCHAR. See demohost/README.md.

-- The company's own record (one row).
CREATE TABLE FirmaSet (
    UID INTEGER PRIMARY KEY,
    ICO VARCHAR(20),
    DIC VARCHAR(20),
    NAZEV NVARCHAR(100) NOT NULL
);

CREATE TABLE Mena (
    UID INTEGER PRIMARY KEY,
    KOD VARCHAR(3) NOT NULL UNIQUE,
    NAZEV NVARCHAR(40)
);

-- Document series: the abbreviation in front of the document number.
CREATE TABLE Doklad (
    UID INTEGER PRIMARY KEY,
    ZKRATKA VARCHAR(10) NOT NULL,
    NAZEV NVARCHAR(60)
);

-- The address book: customers and suppliers.
CREATE TABLE AdresarFirem (
    UID INTEGER PRIMARY KEY,
    NAZEV NVARCHAR(100) NOT NULL,
    ICO VARCHAR(20),
    MISTO NVARCHAR(60)
);

-- Bank connections of address-book firms and of the company itself (LINK_UID is the UID of an
-- AdresarFirem or FirmaSet row); PRIMARNI is 1 for the primary connection.
CREATE TABLE BankovniSpojeni (
    UID INTEGER PRIMARY KEY,
    LINK_UID INTEGER NOT NULL,
    PRIMARNI INTEGER NOT NULL DEFAULT 0 CHECK (PRIMARNI IN (0, 1)),
    BANKOVNI_UCET VARCHAR(30) NOT NULL,
    BANKOVNI_KOD VARCHAR(10) NOT NULL
);
CREATE INDEX IX_BankovniSpojeni_Link ON BankovniSpojeni (LINK_UID, PRIMARNI, UID);

-- Receivables (PZ = 'P') and payables (PZ = 'Z'). MENA_CASTKA is the amount in a foreign
-- currency, 0 for one in crowns; CELKEM the amount in crowns.
CREATE TABLE ZavazekPohledavka (
    UID INTEGER PRIMARY KEY,
    PZ CHAR(1) NOT NULL CHECK (PZ IN ('P', 'Z')),
    DOKLAD_UID INTEGER REFERENCES Doklad (UID),
    DOKLAD_CISLO VARCHAR(20) NOT NULL,
    DOKLAD_POSTFIX VARCHAR(10),
    VAR_SYMBOL VARCHAR(20),
    KON_SYMBOL VARCHAR(10),
    DATUM_VYSTAVENI DATE NOT NULL CHECK (date(DATUM_VYSTAVENI) IS DATUM_VYSTAVENI),
    DPH_DATUM DATE CHECK (DPH_DATUM IS NULL OR date(DPH_DATUM) IS DPH_DATUM),
    DATUM_SPLATNOSTI DATE CHECK (DATUM_SPLATNOSTI IS NULL OR date(DATUM_SPLATNOSTI) IS DATUM_SPLATNOSTI),
    CELKEM REAL NOT NULL,
    MENA_CASTKA REAL NOT NULL DEFAULT 0,
    MENA_UID INTEGER REFERENCES Mena (UID),
    FIRMA_UID INTEGER REFERENCES AdresarFirem (UID)
);
CREATE INDEX IX_ZavazekPohledavka_PZ ON ZavazekPohledavka (PZ);

-- What has been paid of each receivable or payable, in crowns and in its foreign currency.
CREATE TABLE ZavazekPohledavkaVazba (
    UID INTEGER PRIMARY KEY,
    ZP_UID INTEGER NOT NULL UNIQUE REFERENCES ZavazekPohledavka (UID),
    UHRAZENO REAL NOT NULL DEFAULT 0,
    UHRAZENO_CIZI REAL NOT NULL DEFAULT 0
);

-- The currency code list that every company starts with.
INSERT INTO Mena (UID, KOD, NAZEV) VALUES
    (1, 'CZK', 'Česká koruna'),
    (2, 'EUR', 'Euro'),
    (3, 'USD', 'Americký dolar');
