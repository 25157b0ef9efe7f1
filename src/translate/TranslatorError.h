#pragma once

#include <QString>

// Why a translation failed. Each kind has its own message, so that an answer the service
// got wrong never sends the user off to check a connection that works.
struct TranslatorError {
    enum Kind {
        badResponse, // an answer that is JSON but not an object
        network, // the service could not be reached or the transfer broke off
        invalidJson, // an answer that is not JSON at all
        serverError, // a status other than 200 (`status`)
        tooLarge, // an answer above the size limit, dropped unread
        redirectRefused, // the service pointed elsewhere; the redirect was not followed
        timedOut, // no complete answer before the deadline
    };

    Kind kind = badResponse;
    // What the network layer or the JSON reader said, for the log; never shown.
    QString platformText;
    int status = 0;

    bool operator==(const TranslatorError&) const = default;

    // What the views show.
    QString localizedDescription() const;
};
