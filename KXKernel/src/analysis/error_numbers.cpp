// Error numbers as users see them, the error-code list written from the
// kernel's error header text, the size of an open file and the 16-colour
// palette.
#include "kxkernel/analysis.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/regular_file.h"
#include "base/replacing_file.h"

extern "C" {

int kx_GetErrorCodeFromNumber(int number) {
    if (number <= 100) return number;
    if (number <= 200) return number - 93;
    return number - 92;
}

int kx_GetFileSize(FILE *file) {
    if (!file) return 0;
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || st.st_size < 0) return 0;
    // A size an int cannot hold is given as the largest int, never as the
    // low bits of the count (a 4 GiB file would read as nearly empty).
    return st.st_size > INT_MAX ? INT_MAX : int(st.st_size);
}

void kx_KXColorToRGB(int index, int32_t rgb[3]) {
    static const int32_t palette[16][3] = {
        {0, 0, 0},     {0, 0, 171},    {0, 171, 0},    {0, 171, 171},  {171, 0, 0},    {171, 0, 171},
        {171, 85, 0},  {171, 171, 171}, {85, 85, 85},  {85, 85, 255},  {0, 255, 0},    {0, 255, 255},
        {255, 85, 85}, {255, 85, 255},  {255, 255, 0}, {255, 255, 255}};
    const int32_t *c = palette[index & 15];
    rgb[0] = c[0];
    rgb[1] = c[1];
    rgb[2] = c[2];
}

int kx_ListErrorCodes(const char *folder) {
    std::string dir = folder ? folder : "";
    if (dir.empty() || (dir.back() != '/' && dir.back() != '\\')) dir.push_back('/');
    std::string headerPath = dir, listPath = dir;
    headerPath.append("KXERROR.H");
    listPath.append("%kxkerrs.txt");
    // The header is read only when it is a regular file; the list replaces
    // an older one through a temporary file beside it.
    FILE *in = kxb::openRegularFile(headerPath.c_str());
    if (!in) return 1;
    kxb::ReplacingFile list(listPath);
    FILE *out = list.open();
    if (!out) {
        std::fclose(in);
        return 2;
    }
    bool ok = true;
    auto put = [&](const std::string &s) {
        if (ok && std::fwrite(s.data(), 1, s.size(), out) != s.size()) ok = false;
    };
    struct stat st;
    char date[64] = "\n";
    if (fstat(fileno(in), &st) == 0) {
        // ctime's text: English names whatever the locale, ending in a newline.
        static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        struct tm t;
        const time_t when = st.st_mtime;
        if (localtime_r(&when, &t))
            std::snprintf(date, sizeof date, "%s %s %2d %02d:%02d:%02d %d\n", days[t.tm_wday % 7],
                          months[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
    }
    put("KXKernel error codes, from KXERROR.H; file date: ");
    put(date);
    put("\n");
    put("Code  ErrNo  \n");

    // Lines of at most 99 characters, read as fgets into a 100-byte buffer.
    char line[100];
    bool inEnum = false;
    std::string entry;
    int count = 0;
    while (std::fgets(line, sizeof line, in)) {
        std::string s(line);
        if (!inEnum) {
            if (s.compare(0, 12, "typedef enum") == 0) inEnum = true;
            continue;
        }
        for (char &c : s)
            if (c == '\t') c = ' ';
        const size_t a = s.find_first_not_of(" \r\n");
        const size_t b = s.find_last_not_of(" \r\n");
        if (a == std::string::npos) continue;
        entry += s.substr(a, b - a + 1);
        entry += ' ';
        if (entry.size() < 3 || entry.compare(entry.size() - 3, 3, "*/ ") != 0) continue;
        if (entry.compare(0, 4, "ERR_") != 0) {
            entry.clear();
            continue;
        }
        const std::string name = entry.substr(0, entry.find(' '));
        if (name == "ERR_NumberOfErrors") break;
        char row[160];
        std::snprintf(row, sizeof row, "%4d %4d  %s %s\n", count, kx_GetErrorNumber(count) + 1, name.c_str(), "");
        put(row);
        ++count;
        entry.clear();
    }
    std::fclose(in);
    // A list that could not be written whole is not put in place: an older
    // one stays as it was.
    return ok && list.commit() ? 0 : 2;
}

} // extern "C"
