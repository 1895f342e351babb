#pragma once
// Reading back what reached the PDF printer queue, from a test program under Wine: the PDF that
// cups-pdf writes into the Linux home's PDF folder, its words with their boxes (pdftotext -bbox)
// and its pages as grey pictures (pdftoppm), with positions in 0.1 mm from the page's top left.
// The Linux tools run through /bin/sh: Wine starts Linux programs but gives no handle to wait on,
// so each command leaves a file behind when it has finished.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/RemoveTree.h"
#include "tests/support/Text.h"

namespace pelmora::test {

// The Linux home as Wine sees it ("Z:\root"), from Wine's WINEHOMEDIR ("\??\Z:\root").
inline std::wstring LinuxHome() {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"WINEHOMEDIR", buffer, MAX_PATH);
    std::wstring home(buffer, n < MAX_PATH ? n : 0);
    if (home.rfind(L"\\??\\", 0) == 0)
        home.erase(0, 4);
    return home;
}

// "Z:\a\b" -> "/a/b"
inline std::string UnixPath(const std::wstring& path) {
    std::wstring p = path;
    if (p.size() >= 2 && (p[0] == L'Z' || p[0] == L'z') && p[1] == L':')
        p.erase(0, 2);
    std::replace(p.begin(), p.end(), L'\\', L'/');
    return Narrow(p);
}

inline ULONGLONG FileTimeValue(const FILETIME& ft) {
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// What the home's PDF folder holds at one moment: each PDF's name and last write time.
using PdfMark = std::map<std::wstring, ULONGLONG>;

inline PdfMark PdfsIn(const std::wstring& pattern) {
    PdfMark found;
    const std::wstring folder = LinuxHome() + L"\\PDF\\";
    WIN32_FIND_DATAW fd{};
    HANDLE h = FindFirstFileW((folder + pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return found;
    do {
        found[folder + fd.cFileName] = FileTimeValue(fd.ftLastWriteTime);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return found;
}

// Taken before a job is started; PdfsSince then names what the job wrote.
inline PdfMark MarkPdfs() {
    return PdfsIn(L"*.pdf");
}

// PDFs in the home's PDF folder whose name starts with prefix and that were not there, or not as
// they were, at the mark (cups-pdf names them after the job's title, with the job number). No
// clock takes part: a PDF that an earlier job wrote just before the mark is never taken.
inline std::vector<std::wstring> PdfsSince(const std::wstring& prefix, const PdfMark& mark) {
    std::vector<std::wstring> found;
    for (const auto& [path, written] : PdfsIn(prefix + L"*.pdf")) {
        const auto before = mark.find(path);
        if (before == mark.end() || before->second != written)
            found.push_back(path);
    }
    return found;
}

inline ULONGLONG FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The newest such PDF once it has stopped growing; nullopt after timeoutMs.
inline std::optional<std::wstring> WaitForPdf(const std::wstring& prefix, const PdfMark& after, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < end) {
        std::vector<std::wstring> pdfs = PdfsSince(prefix, after);
        if (!pdfs.empty()) {
            // The latest job: cups-pdf numbers jobs ("..._job_9.pdf", "..._job_10.pdf"), so a
            // longer number is a later job, and among numbers of one length the larger is.
            std::sort(pdfs.begin(), pdfs.end(), [](const std::wstring& a, const std::wstring& b) {
                return a.size() != b.size() ? a.size() < b.size() : a < b;
            });
            const std::wstring& path = pdfs.back();
            ULONGLONG size = FileSize(path);
            for (;;) {
                Sleep(300);
                const ULONGLONG now = FileSize(path);
                if (now == size && now > 0)
                    return path;
                size = now;
                if (GetTickCount64() >= end)
                    return std::nullopt;
            }
        }
        Sleep(100);
    }
    return std::nullopt;
}

// A folder of the test's own under /tmp, empty at first: what a crashed earlier run with the same
// process id left there must not be read as this run's.
inline std::wstring WorkFolder() {
    static const std::wstring folder = [] {
        std::wstring f = L"Z:\\tmp\\pelmora-report-test-" + std::to_wstring(GetCurrentProcessId());
        RemoveTree(f);
        CreateDirectoryW(f.c_str(), nullptr);
        return f;
    }();
    return folder;
}

// Runs a shell command line (no double quotes in it) and waits for it; its exit code, or -1 when it
// did not finish in time.
inline int RunUnix(const std::string& command, DWORD timeoutMs) {
    static int counter = 0;
    const std::wstring done = WorkFolder() + L"\\done" + std::to_wstring(++counter);
    const std::wstring line = L"Z:\\bin\\sh -c \"(" + Widen(command) + L") >/dev/null 2>&1; echo $? >" +
                              Widen(UnixPath(done)) + L".tmp && mv " + Widen(UnixPath(done)) + L".tmp " +
                              Widen(UnixPath(done)) + L"\"";
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    if (pi.hProcess)
        CloseHandle(pi.hProcess);
    if (pi.hThread)
        CloseHandle(pi.hThread);
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < end) {
        std::ifstream in(done.c_str());
        int code = -1;
        if (in && (in >> code)) {
            in.close();
            DeleteFileW(done.c_str());
            return code;
        }
        Sleep(50);
    }
    return -1;
}

// Waits until the printer queue "PDF" holds no job; false when jobs are still there after
// timeoutMs. A job of an earlier test that is still on its way would otherwise reach the PDF
// folder during the next test and be taken for that test's.
inline bool WaitForEmptyPrintQueue(DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (RunUnix("! lpstat -o PDF | grep -q .", 10000) == 0)
            return true;
        if (GetTickCount64() >= end)
            return false;
        Sleep(200);
    }
}

struct PdfWord {
    int page = 0;                                   // from 1
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // 0.1 mm from the page's top left
    std::wstring text;
};

// Words as pdftotext finds them: a text that touches the next one makes one word with it. On a
// rotated (landscape) page the positions are those of the page as it is seen, while pageSizes stay
// those of the unrotated sheet.
struct PdfText {
    std::vector<PdfWord> words;
    std::vector<std::pair<double, double>> pageSizes;  // width, height in 0.1 mm
    int PageCount() const { return static_cast<int>(pageSizes.size()); }
};

inline double PointsToTenths(double points) {
    return points * 254.0 / 72.0;
}

inline std::wstring UnescapeHtml(std::wstring s) {
    const std::pair<const wchar_t*, const wchar_t*> entities[] = {
        {L"&lt;", L"<"}, {L"&gt;", L">"}, {L"&quot;", L"\""}, {L"&apos;", L"'"}, {L"&#39;", L"'"}, {L"&amp;", L"&"}};
    for (const auto& [from, to] : entities) {
        const std::wstring f(from);
        for (size_t p = s.find(f); p != std::wstring::npos; p = s.find(f, p + 1))
            s.replace(p, f.size(), to);
    }
    return s;
}

inline double Attribute(const std::string& line, const char* name) {
    const std::string key = std::string(name) + "=\"";
    const size_t p = line.find(key);
    return p == std::string::npos ? 0.0 : std::atof(line.c_str() + p + key.size());
}

// The words of every page (pdftotext -bbox); an empty result when the tool failed.
inline PdfText ReadPdfText(const std::wstring& pdf) {
    PdfText result;
    const std::wstring out = WorkFolder() + L"\\words.html";
    DeleteFileW(out.c_str());
    if (RunUnix("pdftotext -bbox '" + UnixPath(pdf) + "' '" + UnixPath(out) + "'", 30000) != 0)
        return result;
    std::ifstream in(out.c_str());
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("<page ") != std::string::npos) {
            result.pageSizes.push_back(
                {PointsToTenths(Attribute(line, "width")), PointsToTenths(Attribute(line, "height"))});
        } else if (const size_t w = line.find("<word "); w != std::string::npos) {
            PdfWord word;
            word.page = result.PageCount();
            word.xMin = PointsToTenths(Attribute(line, "xMin"));
            word.yMin = PointsToTenths(Attribute(line, "yMin"));
            word.xMax = PointsToTenths(Attribute(line, "xMax"));
            word.yMax = PointsToTenths(Attribute(line, "yMax"));
            const size_t open = line.find('>', w);
            const size_t close = line.find("</word>", open);
            if (open != std::string::npos && close != std::string::npos)
                word.text = UnescapeHtml(Widen(line.substr(open + 1, close - open - 1)));
            // The printer's font names its hyphen so that it reads back as a soft hyphen.
            std::replace(word.text.begin(), word.text.end(), L'\u00AD', L'-');
            result.words.push_back(word);
        }
    }
    return result;
}

// A page as grey levels, one pixel per 0.1 mm.
struct GrayPage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline std::optional<GrayPage> ReadPgm(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    if (!(in >> magic >> width >> height >> maxval) || magic != "P5" || maxval != 255)
        return std::nullopt;
    in.get();
    GrayPage page;
    page.width = width;
    page.height = height;
    page.pixels.resize(static_cast<size_t>(width) * height);
    in.read(reinterpret_cast<char*>(page.pixels.data()), static_cast<std::streamsize>(page.pixels.size()));
    if (!in)
        return std::nullopt;
    return page;
}

// Every page at 254 dots per inch (pdftoppm), so that pixels are tenths of a millimetre.
inline std::vector<GrayPage> RenderPdf(const std::wstring& pdf, int pages) {
    std::vector<GrayPage> result;
    const std::wstring base = WorkFolder() + L"\\page";
    if (RunUnix("rm -f '" + UnixPath(base) + "'-*.pgm; pdftoppm -r 254 -gray '" + UnixPath(pdf) + "' '" +
                    UnixPath(base) + "'",
                60000) != 0)
        return result;
    for (int p = 1; p <= pages; ++p) {
        // pdftoppm pads the page number to the width of the last one.
        std::wstring number = std::to_wstring(p);
        while (number.size() < std::to_wstring(pages).size())
            number.insert(0, L"0");
        std::optional<GrayPage> page = ReadPgm(base + L"-" + number + L".pgm");
        if (!page)
            return {};
        result.push_back(std::move(*page));
    }
    return result;
}

// The y of every horizontal rule: rows with a dark run of at least minLength pixels; the rows of
// one rule (its pen width) count once, at their middle.
inline std::vector<int> HorizontalRules(const GrayPage& page, int minLength) {
    std::vector<int> rows;
    for (int y = 0; y < page.height; ++y) {
        int run = 0, best = 0;
        for (int x = 0; x < page.width; ++x) {
            run = page.At(x, y) < 128 ? run + 1 : 0;
            best = std::max(best, run);
        }
        if (best >= minLength)
            rows.push_back(y);
    }
    std::vector<int> rules;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        rules.push_back((rows[i] + rows[j]) / 2);
        i = j + 1;
    }
    return rules;
}

// The horizontal extent [first, last] of the dark pixels in row y.
inline std::pair<int, int> DarkExtent(const GrayPage& page, int y) {
    int first = -1, last = -1;
    for (int x = 0; x < page.width; ++x) {
        if (page.At(x, y) < 128) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, last};
}

}  // namespace pelmora::test
