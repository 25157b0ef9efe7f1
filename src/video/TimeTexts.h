#pragma once

#include "core/LocaleFormats.h"

#include <QLocale>
#include <QString>

// Times and speed factors as the editor writes them, decimals as the session's numbers
// are written (LocaleFormats).
// "1:15.3" ("1:15,3" in German): minutes, seconds and tenths; negative, infinite and NaN
// count as 0.
QString formatTimeTenths(double seconds, const QLocale& locale = LocaleFormats::shared().numbers());
// "2:05": minutes and whole seconds, rounded; negative and non-finite count as 0.
QString formatTime(double seconds);
// "2×", "1.5×", "0.25×", the fraction written as `locale` writes decimals ("0,25×" in
// German).
QString formatRate(double rate, const QLocale& locale = LocaleFormats::shared().numbers());
// A zoom's scale with one decimal: "1.5×", "2.0×" ("1,5×" in German).
QString formatScale(double scale, const QLocale& locale = LocaleFormats::shared().numbers());
// Seconds with one decimal and the interface language's unit: "2.4s" ("2,4s" in German,
// "2,4 с" in Russian).
QString formatSeconds(double seconds, const QLocale& locale = LocaleFormats::shared().numbers());
