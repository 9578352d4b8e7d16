#include "language/command_context.h"

#include "document/vzf_doc.h"

#include <charconv>
#include <type_traits>
#include <climits>
#include <cmath>
#include <cstdlib>


const std::string &CommandContext::Word(int i) const
{
    static const std::string empty;
    return i >= 0 && i < static_cast<int>(words.size()) ? words[static_cast<size_t>(i)] : empty;
}

QByteArray CommandContext::NameBytes(const std::string &word)
{
    return QString::fromStdString(word).toLatin1();
}

kx_OBJ CommandContext::ObjectNamed(const std::string &word) const
{
    return model ? kx_GetObjectFromName(model, NameBytes(word).constData()) : nullptr;
}

bool CommandContext::NeedModel()
{
    if (doc)
        return true;
    result = 2;
    return false;
}

namespace {

// The whole word is the number: no blank, no sign but one leading '-' or
// '+', nothing after it.
template <typename T> bool WholeNumber(const std::string &word, T &out)
{
    const char *first = word.data();
    const char *last = first + word.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last || *first == '+')
        return false;
    T value{};
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>) {
        r = std::from_chars(first, last, value, std::chars_format::general);
        // A number beyond the range of a double is still a number: read as
        // infinity (or 0 below the range) for the verb to refuse in its
        // own words, as it refuses "inf" and "nan".
        if (r.ec == std::errc::result_out_of_range && r.ptr == last) {
            std::string digits(first, last);
            value = std::strtod(digits.c_str(), nullptr);
            r.ec = std::errc();
        }
    } else {
        r = std::from_chars(first, last, value, 10);
    }
    if (r.ec != std::errc() || r.ptr != last)
        return false;
    out = value;
    return true;
}

} // namespace

bool ParseWideIntWord(const std::string &word, long long &out)
{
    return WholeNumber(word, out);
}

bool ParseIntWord(const std::string &word, int &out)
{
    long long v = 0;
    if (!WholeNumber(word, v) || v < INT_MIN || v > INT_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

bool ParseRealWord(const std::string &word, double &out)
{
    double v = 0;
    if (!WholeNumber(word, v) || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

int IntWord(const std::string &word)
{
    int v = 0;
    if (word == "*")
        return 0;
    if (!ParseIntWord(word, v))
        throw MalformedNumber{word};
    return v;
}

long long WideIntWord(const std::string &word)
{
    long long v = 0;
    if (word == "*")
        return 0;
    if (!ParseWideIntWord(word, v))
        throw MalformedNumber{word};
    return v;
}

double RealWord(const std::string &word)
{
    double v = 0;
    if (word == "*")
        return 0;
    // Written as a number, it is read, "nan", "inf" and 1e999 too: the
    // verbs refuse a value that is not finite in their own words.
    if (!WholeNumber(word, v))
        throw MalformedNumber{word};
    return v;
}
