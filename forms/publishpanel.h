#pragma once

#include <QString>

#include <string>

class QDialog;
class QWidget;

// The Publish Site dialog as the main window knows it. The dialog and the
// publishing code (libcurl, OpenSSL, QtKeychain and their libraries) live in
// a module loaded when the dialog is first opened, so the program's start
// does not load them.
class PublishPanel
{
public:
    virtual ~PublishPanel() = default;
    virtual QDialog *dialog() = 0;
    // Publishes to the first target at once (the status line's offer).
    virtual void publishNow() = 0;
    virtual bool isRunning() const = 0;
    // Stops the publish under way after the file being sent.
    virtual void stop() = 0;
};

// The module's one entry point, by this name.
using CreatePublishPanel = PublishPanel *(*)(const std::string &settingsPath,
                                             const QString &siteFolder, QWidget *parent);
inline constexpr const char *CreatePublishPanelName = "critoraCreatePublishPanel";
