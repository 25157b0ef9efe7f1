#pragma once

#include <clocale>

// How the C library of this program's process writes and reads numbers: in the C form
// ("2.5"), whatever the session's region. FFmpeg's filter and option strings, printf and
// strtod in the libraries underneath and the messages on standard error all take a "." for
// the decimal mark, and a comma changes what they mean ("atempo=2,5" is two filters).
// Making the application object sets the C library's locale from the environment, so every
// process that makes one calls this right after it, before any other thread may read
// numbers. What the user reads keeps the region's forms: LocaleFormats takes them from the
// environment, not from the C library.
inline void useCNumbersInCLibrary()
{
    std::setlocale(LC_NUMERIC, "C");
}
