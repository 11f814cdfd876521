#pragma once

#include "store/reviewkind.h"

#include <QString>

#include <string>

class ReviewStore;
class ReviewForm;

// What the foot of the window says while the session is read.
inline QString loadingSessionText()
{
    return QStringLiteral("Loading the session\u2026");
}

// What a review form needs of the window that hosts it: the store, the
// settings of its kind, the page choices, the session reviews window and the
// caption. The main window is the one host.
class ReviewFormHost
{
public:
    // The settings fields a review form of a kind takes and gives back.
    struct FormSettings
    {
        std::string *dir;
        std::string *ext;
        std::string *reviewer;
    };

    virtual ReviewStore &store() = 0;
    virtual FormSettings settingsOf(Kind kind) = 0;
    virtual PageStyle pageStyle() const = 0;
    virtual bool yourReview() const = 0;
    // The modern pages' language: the settings' "[Site] Lang".
    virtual std::string pageLanguage() const = 0;
    // Opens the session reviews window on `kind`, loading into `form`.
    virtual void showSessionReviews(Kind kind, ReviewForm *form) = 0;
    virtual void setFormCaption(const QString &caption) = 0;
    // A line at the foot of the window saying what was done.
    // `path`, where the line names a file, is the part that gives way in
    // its middle when the line is too long for the window.
    virtual void showStatus(const QString &text, const QString &path = {}) = 0;
    // After "Save Review" wrote the page of `kind` at `pagePath`.
    virtual void pageSaved(Kind kind, const std::string &pagePath) = 0;
    // Why nothing may be saved, deleted or indexed in this run (another copy
    // of the program has the session folder); empty when everything may.
    virtual QString readOnlyReason() const = 0;
    // False while the session files are read, as the window comes up.
    virtual bool sessionLoaded() const = 0;

protected:
    ~ReviewFormHost() = default;
};
