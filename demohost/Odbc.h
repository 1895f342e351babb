#pragma once
// The stand-in host's way to its company databases: ODBC (odbc32), with the values read as
// texts and typed afterwards (SqlValues.h).
#include <oaidl.h>
#include <windows.h>

#include <string>
#include <vector>

#include "demohost/SqlValues.h"

namespace pelmora::demohost {

struct QueryResult {
    std::vector<FetchedColumn> columns;
    size_t rows = 0;
};

// One connection. Failures throw HostError with the driver's diagnostics as the message.
class OdbcConnection {
public:
    explicit OdbcConnection(const std::wstring& connectionString);
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Runs a statement and reads all its rows.
    QueryResult Query(const std::wstring& sql);
    // Runs a statement whose rows, if any, are not wanted.
    void Execute(const std::wstring& sql);

private:
    void* env_ = nullptr;
    void* dbc_ = nullptr;
};

// The connection string of an SQLite database through the SQLite ODBC driver ("SQLite3" under
// Wine, "SQLite3 ODBC Driver" on Windows). The path is the one that the driver understands:
// under Wine a Linux path (OdbcDatabasePath).
std::wstring SqliteConnectionString(const std::wstring& driverPath);

// The path of a database file as the ODBC driver must be given it: on Wine, whose drivers are
// Linux libraries, the file's Linux path; on Windows the path itself.
std::wstring OdbcDatabasePath(const std::wstring& windowsPath);

// The query's rows as the host hands them over: a variant array of rows, each a variant array
// with column k's value at element 2k (dates VT_DATE, currency VT_CY, integers VT_I4, or VT_I8
// beyond 32 bits, texts VT_BSTR, NULL VT_NULL) and its name at 2k + 1.
// Throws Error naming the value when a value does not fit its column's type.
void RowsToVariant(const QueryResult& result, VARIANT* out);

}  // namespace pelmora::demohost
