#pragma once

#include <QString>

// Why a translation failed. The translator's own failure is `badResponse` (an answer
// that is not status 200 with a JSON object); failures of the network and of the JSON
// reader carry the text those layers gave.
struct TranslatorError {
    enum Kind { badResponse, network, invalidJson };

    Kind kind = badResponse;
    QString platformText;

    bool operator==(const TranslatorError&) const = default;

    // What the views show.
    QString localizedDescription() const;
};
