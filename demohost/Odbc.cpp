/*
 * Connects to a database through ODBC, runs statements and reads every result value as text into
 * FetchedColumn vectors, which RowsToVariant later types and packs into nested SAFEARRAYs of
 * VARIANTs. Query wraps a statement handle in Statement, runs the SQL, describes the columns and
 * then fetches rows through bound buffers. From the first row whose value does not fit those
 * buffers, it reads value by value with SQLGetData instead. Every ODBC failure becomes a HostError
 * carrying the driver's diagnostic records. Two helpers look for Wine's exported functions to
 * choose the driver name and to turn Windows paths into Linux paths.
 */
#include "demohost/Odbc.h"

#include <sql.h>
#include <sqlext.h>

#include "demohost/HostCom.h"

namespace pelmora::demohost {
namespace {

// The driver's diagnostics for a handle, one "[SQLSTATE] text" per line.
std::wstring Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    // Records are numbered from 1, and the loop stops at the first call that does not succeed,
    // which happens after the last record. When the driver has no records, the result is empty,
    // and callers replace it with their own message.
    std::wstring text;
    for (SQLSMALLINT record = 1;; ++record) {
        // Six characters hold the five-character SQLSTATE and its terminating null.
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN r = SQLGetDiagRecW(type, handle, record, state, &native, message,
                                           static_cast<SQLSMALLINT>(std::size(message)), &length);
        if (!SQL_SUCCEEDED(r))
            break;
        if (!text.empty())
            text += L'\n';
        text += L"[" + std::wstring(reinterpret_cast<wchar_t*>(state)) + L"] " +
                std::wstring(reinterpret_cast<wchar_t*>(message));
    }
    return text;
}

// Falls back to a message naming the failing call when the driver gave no diagnostics; it always
// throws kErrorSql.
[[noreturn]] void FailHandle(SQLSMALLINT type, SQLHANDLE handle, const wchar_t* what) {
    std::wstring text = Diagnostics(type, handle);
    if (text.empty())
        text = std::wstring(what) + L": ODBC nevr\u00e1tilo \u017e\u00e1dnou zpr\u00e1vu.";
    throw HostError(kErrorSql, text);
}

// Owns one statement handle from allocation to destruction, and copying is deleted so the handle
// is freed exactly once. If allocation fails, the error is read from the connection handle,
// because no statement handle exists yet.
class Statement {
public:
    explicit Statement(SQLHDBC dbc) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_)))
            FailHandle(SQL_HANDLE_DBC, dbc, L"SQLAllocHandle");
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Run(const std::wstring& sql) {
        const SQLRETURN r =
            SQLExecDirectW(stmt_, reinterpret_cast<SQLWCHAR*>(const_cast<wchar_t*>(sql.c_str())), SQL_NTS);
        // SQL_NO_DATA is accepted because ODBC 3 returns it for a searched UPDATE or DELETE that
        // touched no rows.
        if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA)
            Fail(L"SQLExecDirect");
    }

    [[noreturn]] void Fail(const wchar_t* what) const { FailHandle(SQL_HANDLE_STMT, stmt_, what); }

    SQLHSTMT get() const { return stmt_; }

private:
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

// Returns an empty string on any failure, and Describe reads that as "no base table".
std::wstring ColumnText(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field) {
    SQLWCHAR buffer[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLColAttributeW(stmt, column, field, buffer, sizeof buffer, &length, nullptr)))
        return std::wstring();
    return std::wstring(reinterpret_cast<wchar_t*>(buffer));
}

bool IsCharacterType(SQLSMALLINT type) {
    switch (type) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            return true;
        default:
            return false;
    }
}

// Reads one value as text, in pieces when it is long; false for NULL.
bool ReadText(const Statement& stmt, SQLUSMALLINT column, std::wstring& out) {
    out.clear();
    SQLWCHAR buffer[512];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN r = SQLGetData(stmt.get(), column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
        // SQL_NO_DATA means earlier calls already returned the whole value, so the pieces gathered
        // so far are the result.
        if (r == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(r))
            stmt.Fail(L"SQLGetData");
        if (indicator == SQL_NULL_DATA)
            return false;
        // The indicator gives the bytes still remaining. For a 1200-character value it is 2400,
        // and 1200 > 511, so 511 characters are taken and the call returns SQL_SUCCESS_WITH_INFO.
        // The next calls take 511 and then 178, and the last of these returns SQL_SUCCESS.
        // SQL_NO_TOTAL means the buffer was filled.
        const size_t capacity = std::size(buffer) - 1;  // one place for the terminating null
        const size_t got = indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) / sizeof(SQLWCHAR) > capacity
                               ? capacity
                               : static_cast<size_t>(indicator) / sizeof(SQLWCHAR);
        out.append(reinterpret_cast<const wchar_t*>(buffer), got);
        if (r == SQL_SUCCESS)
            return true;  // SQL_SUCCESS_WITH_INFO: there is more to read
    }
}

// VariantInit overwrites out without releasing it, so out must not hold anything that needs
// freeing. An integer inside 32 bits becomes VT_I4, and one such as 3000000000 becomes VT_I8.
void Store(const SqlValue& value, VARIANT& out) {
    VariantInit(&out);
    switch (value.kind) {
        case SqlValue::Kind::Null:
            out.vt = VT_NULL;
            break;
        case SqlValue::Kind::Integer:
            if (value.number >= INT32_MIN && value.number <= INT32_MAX) {
                out.vt = VT_I4;
                out.lVal = static_cast<LONG>(value.number);
            } else {
                out.vt = VT_I8;
                out.llVal = value.number;
            }
            break;
        case SqlValue::Kind::Money:
            out.vt = VT_CY;
            // The number becomes CY's raw 64-bit value, so it must already be counted in
            // ten-thousandths.
            out.cyVal.int64 = value.number;
            break;
        case SqlValue::Kind::Date: {
            SYSTEMTIME st = {};
            st.wYear = static_cast<WORD>(value.date.year);
            st.wMonth = static_cast<WORD>(value.date.month);
            st.wDay = static_cast<WORD>(value.date.day);
            st.wHour = static_cast<WORD>(value.date.hour);
            st.wMinute = static_cast<WORD>(value.date.minute);
            st.wSecond = static_cast<WORD>(value.date.second);
            DATE date = 0;
            if (!SystemTimeToVariantTime(&st, &date))
                throw HostError(E_INVALIDARG, L"Datum mimo rozsah.");
            out.vt = VT_DATE;
            out.date = date;
            break;
        }
        case SqlValue::Kind::Text:
            // vt is set only after the allocation succeeds, so the variant never claims a BSTR it
            // does not have.
            out.bstrVal = SysAllocStringLen(value.text.data(), static_cast<UINT>(value.text.size()));
            if (!out.bstrVal)
                throw std::bad_alloc();
            out.vt = VT_BSTR;
            break;
    }
}

// The limit keeps the count within the ULONG that SafeArrayCreateVector takes. The vector is
// zero-based, and its elements start as VT_EMPTY.
SAFEARRAY* NewVector(size_t count) {
    if (count > 0x7FFFFFFF)
        throw HostError(E_OUTOFMEMORY, L"P\u0159\u00edli\u0161 mnoho \u0159\u00e1dk\u016f.");
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(count));
    if (!array)
        throw std::bad_alloc();
    return array;
}

// Access to a vector's elements for as long as it lives.
class VectorData {
public:
    // The array stays locked while this object lives. The destructor unlocks it, and a locked
    // array cannot be destroyed.
    explicit VectorData(SAFEARRAY* array) : array_(array) {
        if (FAILED(SafeArrayAccessData(array_, reinterpret_cast<void**>(&data_))))
            throw std::bad_alloc();
    }
    ~VectorData() { SafeArrayUnaccessData(array_); }
    VectorData(const VectorData&) = delete;
    VectorData& operator=(const VectorData&) = delete;
    VARIANT& operator[](size_t i) { return data_[i]; }

private:
    SAFEARRAY* array_;
    VARIANT* data_ = nullptr;
};

}  // namespace

// The destructor does not run when the constructor throws, so each failure path frees the handles
// allocated so far itself.
OdbcConnection::OdbcConnection(const std::wstring& connectionString) {
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw HostError(kErrorDatabase, L"ODBC nen\u00ed k dispozici (SQLAllocHandle).");
    env_ = env;
    // The ODBC version must be set on the environment before a connection handle is allocated from
    // it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw HostError(kErrorDatabase, L"ODBC nen\u00ed k dispozici (SQLAllocHandle).");
    }
    dbc_ = dbc;
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    // SQL_DRIVER_NOPROMPT with no window means the driver never shows a dialog. The completed
    // connection string that it writes to out is not used.
    const SQLRETURN r =
        SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(const_cast<wchar_t*>(connectionString.c_str())),
                          SQL_NTS, out, static_cast<SQLSMALLINT>(std::size(out)), &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r)) {
        // The diagnostics are read before the connection handle that holds them is freed.
        std::wstring text = Diagnostics(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw HostError(kErrorDatabase,
                        L"Nelze se p\u0159ipojit k datab\u00e1zi (" + connectionString + L"): " +
                            (text.empty() ? L"ODBC nevr\u00e1tilo \u017e\u00e1dnou zpr\u00e1vu." : text));
    }
}

// The connection is disconnected and freed before the environment it was allocated from.
OdbcConnection::~OdbcConnection() {
    SQLDisconnect(static_cast<SQLHDBC>(dbc_));
    SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
    SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(env_));
}

namespace {

// The columns of a statement's result, as the driver describes them.
std::vector<FetchedColumn> Describe(const Statement& stmt, std::vector<bool>& describedAsText) {
    SQLSMALLINT count = 0;
    // A statement without a result set gives a count of 0, so the columns stay empty and Query
    // fetches nothing.
    if (!SQL_SUCCEEDED(SQLNumResultCols(stmt.get(), &count)))
        stmt.Fail(L"SQLNumResultCols");
    std::vector<FetchedColumn> columns(static_cast<size_t>(count));
    describedAsText.assign(static_cast<size_t>(count), false);
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
        FetchedColumn& column = columns[c - 1];
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(stmt.get(), c, name, static_cast<SQLSMALLINT>(std::size(name)), &nameLength,
                                           &type, &size, &digits, &nullable)))
            stmt.Fail(L"SQLDescribeCol");
        column.name = reinterpret_cast<wchar_t*>(name);
        // Only a column of a table has a declared type; the driver guesses the others' type
        // from the first row, so a computed column is typed by its values.
        column.computed = ColumnText(stmt.get(), c, SQL_DESC_BASE_TABLE_NAME).empty();
        if (!column.computed)
            column.declaredType = ColumnText(stmt.get(), c, SQL_DESC_TYPE_NAME);
        // This records the SQL type that the driver reported, and Query combines it with the first
        // row's nullness once all rows are read.
        describedAsText[c - 1] = IsCharacterType(type);
    }
    return columns;
}

// Reads the current row value by value, each as long as it is.
void ReadRow(const Statement& stmt, QueryResult& result) {
    // A NULL is stored as an empty text with a nulls flag of 1, so texts and nulls stay parallel,
    // with one entry per row in every column.
    std::wstring text;
    for (size_t c = 0; c < result.columns.size(); ++c) {
        FetchedColumn& column = result.columns[c];
        const bool present = ReadText(stmt, static_cast<SQLUSMALLINT>(c + 1), text);
        column.texts.push_back(present ? text : std::wstring());
        column.nulls.push_back(present ? 0 : 1);
    }
    ++result.rows;
}

// Every column bound to a buffer: one driver call per row instead of one per value. False when
// a value of the current row did not fit its buffer; that row is then left unread.
bool FetchBound(const Statement& stmt, QueryResult& result) {
    // Each column gets 257 SQLWCHARs, room for 256 characters and the terminating null, which is
    // 514 bytes.
    constexpr SQLLEN kChars = 256;
    const size_t count = result.columns.size();
    std::vector<SQLWCHAR> buffers(count * (kChars + 1));
    std::vector<SQLLEN> indicators(count);
    for (size_t c = 0; c < count; ++c) {
        if (!SQL_SUCCEEDED(SQLBindCol(stmt.get(), static_cast<SQLUSMALLINT>(c + 1), SQL_C_WCHAR,
                                      &buffers[c * (kChars + 1)], (kChars + 1) * sizeof(SQLWCHAR), &indicators[c])))
            stmt.Fail(L"SQLBindCol");
    }
    for (;;) {
        const SQLRETURN r = SQLFetch(stmt.get());
        if (r == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(r))
            stmt.Fail(L"SQLFetch");
        for (SQLLEN indicator : indicators) {
            // The indicator counts bytes. A 300-character value gives 600, and 600 / 2 = 300 >
            // 256, so bound reading stops. Because nothing of this row has been appended yet, the
            // cursor still stands on a row that Query can read again value by value.
            if (indicator == SQL_NO_TOTAL || (indicator != SQL_NULL_DATA && indicator / 2 > kChars))
                return false;
        }
        for (size_t c = 0; c < count; ++c) {
            FetchedColumn& column = result.columns[c];
            // The length comes from the indicator, so embedded data is taken exactly, and a NULL
            // gives an empty string.
            const bool present = indicators[c] != SQL_NULL_DATA;
            column.texts.emplace_back(reinterpret_cast<const wchar_t*>(&buffers[c * (kChars + 1)]),
                                      present ? static_cast<size_t>(indicators[c]) / sizeof(SQLWCHAR) : 0);
            column.nulls.push_back(present ? 0 : 1);
        }
        ++result.rows;
    }
}

}  // namespace

// Reads with bound buffers while the values fit them; from the first longer value on (SQLite's
// texts have no declared length), value by value.
QueryResult OdbcConnection::Query(const std::wstring& sql) {
    // The statement handle is freed when Query returns or throws.
    Statement stmt(static_cast<SQLHDBC>(dbc_));
    stmt.Run(sql);
    std::vector<bool> describedAsText;
    QueryResult result;
    result.columns = Describe(stmt, describedAsText);
    // After a false return the cursor is on the row that did not fit. Unbinding lets SQLGetData
    // read that row before fetching continues, and the rows already read stay in the result.
    if (!result.columns.empty() && !FetchBound(stmt, result)) {
        if (!SQL_SUCCEEDED(SQLFreeStmt(stmt.get(), SQL_UNBIND)))
            stmt.Fail(L"SQLFreeStmt");
        ReadRow(stmt, result);
        for (;;) {
            const SQLRETURN r = SQLFetch(stmt.get());
            if (r == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(r))
                stmt.Fail(L"SQLFetch");
            ReadRow(stmt, result);
        }
    }
    for (size_t c = 0; c < result.columns.size(); ++c) {
        FetchedColumn& column = result.columns[c];
        // This needs the first row, so it is set only after all rows are read. It is true only
        // when the column was described as a character type and a first row exists whose value is
        // not NULL.
        column.firstValueIsText = describedAsText[c] && result.rows > 0 && !column.nulls[0];
    }
    return result;
}

void OdbcConnection::Execute(const std::wstring& sql) {
    // Any result set is dropped with the statement handle when this returns.
    Statement stmt(static_cast<SQLHDBC>(dbc_));
    stmt.Run(sql);
}

// Wine's ODBC reaches unixODBC, where Debian's SQLite driver is "SQLite3"; on Windows the SQLite
// ODBC driver's installer registers it as "SQLite3 ODBC Driver".
std::wstring SqliteConnectionString(const std::wstring& driverPath) {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Only Wine's ntdll exports wine_get_version, so finding it marks the process as running under
    // Wine.
    const bool wine = ntdll && GetProcAddress(ntdll, "wine_get_version");
    return std::wstring(L"DRIVER=") + (wine ? L"SQLite3" : L"{SQLite3 ODBC Driver}") + L";Database=" + driverPath +
           L";";
}

std::wstring OdbcDatabasePath(const std::wstring& windowsPath) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    // wine_get_unix_file_name is also looked up at run time, since only Wine's kernel32 has it.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto toUnix =
        kernel ? reinterpret_cast<UnixName>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")))
               : nullptr;
    if (!toUnix)
        return windowsPath;  // real Windows: its own drivers read Windows paths
    char* unixName = toUnix(windowsPath.c_str());
    if (!unixName)
        throw HostError(kErrorDatabase, L"Cestu " + windowsPath + L" nelze p\u0159ev\u00e9st na cestu Linuxu.");
    // With -1 as the input length, the count includes the terminating null: "/tmp/a.db" gives 10.
    // The string is sized to 10, and the null is popped afterwards.
    const int length = MultiByteToWideChar(CP_UTF8, 0, unixName, -1, nullptr, 0);
    std::wstring result(length > 0 ? static_cast<size_t>(length) : 0, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, unixName, -1, result.data(), length);
    // Wine allocates the returned name on the process heap, so it is freed there after the
    // conversion.
    HeapFree(GetProcessHeap(), 0, unixName);
    if (!result.empty())
        result.pop_back();  // the terminating null
    return result;
}

// Column types and names are worked out once per column rather than once per cell. Each cell then
// gets its own copy of its name's BSTR.
void RowsToVariant(const QueryResult& result, VARIANT* out) {
    std::vector<ColumnType> types;
    std::vector<Bstr> names;
    for (const FetchedColumn& column : result.columns) {
        types.push_back(TypeOfColumn(column));
        names.emplace_back(column.name);
    }
    // Until the array is complete it is cleared on failure; the data locks end first.
    VARIANT all;
    VariantInit(&all);
    // Clearing a VT_ARRAY | VT_VARIANT destroys the nested row arrays and their BSTRs too. The
    // guard is declared before the VectorData locks, so it is destroyed after them.
    struct ClearOnFailure {
        VARIANT* value;
        bool armed = true;
        ~ClearOnFailure() {
            if (armed)
                VariantClear(value);
        }
    } guard{&all};
    all.parray = NewVector(result.rows);
    // vt is set only once parray exists, so the guard never clears an array variant without an
    // array.
    all.vt = VT_ARRAY | VT_VARIANT;
    {
        VectorData rows(all.parray);
        for (size_t r = 0; r < result.rows; ++r) {
            SAFEARRAY* row = NewVector(result.columns.size() * 2);
            // The row is linked into the outer array before its cells are filled, so a later throw
            // still frees it through the guard.
            rows[r].vt = VT_ARRAY | VT_VARIANT;
            rows[r].parray = row;
            VectorData cells(row);
            for (size_t c = 0; c < result.columns.size(); ++c) {
                // Column c's value goes to element 2c and its name to 2c + 1, so three columns
                // make a six-element row.
                Store(ConvertValue(result.columns[c], types[c], r), cells[2 * c]);
                cells[2 * c + 1].bstrVal = SysAllocStringLen(names[c].get(), SysStringLen(names[c].get()));
                if (!cells[2 * c + 1].bstrVal)
                    throw std::bad_alloc();
                cells[2 * c + 1].vt = VT_BSTR;
            }
        }
    }
    // Disarming hands ownership of the whole array to the caller through out.
    guard.armed = false;
    *out = all;
}

}  // namespace pelmora::demohost
