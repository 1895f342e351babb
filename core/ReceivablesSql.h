#pragma once
// The program's two statements, sent to the host's business object as they stand here,
// character for character (the runs of blanks included; the company query ends in a blank).

namespace pelmora {

// The open company's receivables with something left to pay, one row each: document number,
// symbols, dates, amounts, currency and the customer with its first bank connection in
// ascending order of PRIMARNI, then UID. No ORDER BY: the rows come in the database's order.
// clang-format off
inline constexpr wchar_t kReceivablesQuery[] =
    L"SELECT  dbo.VUDF_GetDoklad(DOKLAD.ZKRATKA, ZAP.DOKLAD_CISLO, ZAP.DOKLAD_POSTFIX) AS "
    L"TROJDOKLAD,ZAP.VAR_SYMBOL ,ZAP.KON_SYMBOL ,ZAP.DATUM_VYSTAVENI ,ZAP.DPH_DATUM ,ZAP.DATUM_SPLATNOSTI "
    L",CASE   WHEN ZAP.MENA_CASTKA != 0 THEN ZAP.MENA_CASTKA   ELSE ZAP.CELKEM  END AS MENA_CASTKA ,CASE  "
    L" WHEN ZAP.MENA_CASTKA != 0 THEN (ZAP.MENA_CASTKA-ZPV.UHRAZENO_CIZI)   ELSE "
    L"(ZAP.CELKEM-ZPV.UHRAZENO) END AS PLATIT_CASTKA ,MENA.KOD AS MENA_ZKRATKA ,AF.NAZEV AS "
    L"NAZEV_PRIJEMCE ,AF.ICO AS ICO_PRIJEMCE ,( SELECT TOP 1 BankovniSpojeni.BANKOVNI_UCET FROM "
    L"BankovniSpojeni WHERE BankovniSpojeni.LINK_UID = ZAP.FIRMA_UID ORDER BY PRIMARNI, UID ) AS "
    L"BANKOVNI_UCET_PRIJEMCE ,( SELECT TOP 1 BankovniSpojeni.BANKOVNI_KOD FROM BankovniSpojeni WHERE "
    L"BankovniSpojeni.LINK_UID = ZAP.FIRMA_UID ORDER BY PRIMARNI, UID ) AS BANKOVNI_KOD_PRIJEMCE "
    L",AF.MISTO AS MISTO_PRIJEMCE FROM ZavazekPohledavka AS ZAP LEFT JOIN Doklad AS DOKLAD ON ( "
    L"ZAP.DOKLAD_UID = DOKLAD.UID ) LEFT JOIN Mena AS MENA ON ( ZAP.MENA_UID = MENA.UID ) LEFT JOIN "
    L"AdresarFirem AS AF ON ( ZAP.FIRMA_UID = AF.UID) LEFT JOIN ZavazekPohledavkaVazba AS ZPV ON "
    L"(ZPV.ZP_UID = ZAP.UID) WHERE ((ZAP.MENA_CASTKA = 0 AND (ZAP.CELKEM-ZPV.UHRAZENO > 0.001)) OR "
    L"(ZAP.MENA_CASTKA-ZPV.UHRAZENO_CIZI > 0.001)) AND ZAP.PZ = 'P'";

// The open company's own record with one of its bank connections: the first in descending
// order of PRIMARNI, then ascending UID.
inline constexpr wchar_t kCompanyQuery[] =
    L"SELECT TOP 1 FS.ICO ,FS.NAZEV ,BS.BANKOVNI_UCET ,BS.BANKOVNI_KOD FROM FirmaSet AS FS LEFT JOIN "
    L"BankovniSpojeni AS BS ON (BS.LINK_UID = FS.UID) ORDER BY BS.PRIMARNI DESC, BS.UID ";
// clang-format on

}  // namespace pelmora
