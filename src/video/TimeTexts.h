#pragma once

#include <QLocale>
#include <QString>

// Times and speed factors as the editor writes them; times are not translated.
// "1:15.3": minutes, seconds and tenths; negative, infinite and NaN count as 0.
QString formatTimeTenths(double seconds);
// "2:05": minutes and whole seconds, rounded; negative and non-finite count as 0.
QString formatTime(double seconds);
// "2×", "1.5×", "0.25×", the fraction written as `locale` writes decimals ("0,25×" in
// German); by default the interface language's, which the application makes the default.
QString formatRate(double rate, const QLocale& locale = QLocale());
