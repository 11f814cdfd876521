#include "forms/reviewform.h"

#include "store/reviewfields.h"

#include "forms/controlstretcher.h"
#include "forms/dialogs.h"
#include "forms/readertext.h"
#include "forms/reviewformhost.h"
#include "io/codepage.h"
#include "io/fileio.h"
#include "pages/pagetext.h"
#include "pages/reviewindex.h"
#include "save/saverules.h"
#include "settings/settings.h"
#include "settings/viewpage.h"
#include "store/sessionfiles.h"

#include <cerrno>
#include <limits>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHideEvent>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTime>

namespace {

// The button panel's height at the foot of every form.
constexpr int PanelHeight = 68;

} // namespace

QString memoText(const QPlainTextEdit *memo)
{
    // toPlainText() would turn a no-break space into a plain one.
    QString text = memo->document()->toRawText();
    for (QChar &c : text) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xfdd0: // the start and end marks of a frame
        case 0xfdd1:
            c = u'\n';
            break;
        default:
            break;
        }
    }
    return text;
}

std::vector<std::string> memoLines(const QPlainTextEdit *memo)
{
    const QString text = memoText(memo);
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    if (text.endsWith(u'\n'))
        lines.removeLast();
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(lines.size()));
    for (const QString &line : lines)
        out.push_back(toAnsi(line));
    return out;
}

void setMemoLines(QPlainTextEdit *memo, const std::vector<std::string> &lines)
{
    QStringList text;
    for (const auto &line : lines)
        text.append(fromAnsiForEditing(line));
    QString joined = text.join(u'\n');
    // A last empty line needs a line break after it to be seen as a line.
    if (!lines.empty() && lines.back().empty())
        joined.append(u'\n');
    memo->setPlainText(joined);
}

ReviewForm::ReviewForm(ReviewFormHost &main, Kind kind, QWidget *parent)
    : QWidget(parent), m_main(main), m_kind(kind)
{
}

ReviewForm::~ReviewForm()
{
    giveSettings();
}

std::vector<std::string> missingControls(const QWidget &form, Kind kind)
{
    std::vector<std::string> missing;
    const auto check = [&]<typename Control>(const char *name, Control *) {
        if (!form.findChild<Control *>(QLatin1String(name)))
            missing.emplace_back(name);
    };
    for (const TextField &f : textFields()) {
        if (f.onFormOf(kind))
            check(f.control, static_cast<QLineEdit *>(nullptr));
    }
    for (const MemoField &f : memoFields()) {
        if (fieldOfKind(f.kinds, kind))
            check(f.control, static_cast<QPlainTextEdit *>(nullptr));
    }
    for (const ListField &f : listFields()) {
        if (fieldOfKind(f.kinds, kind))
            check(f.control, static_cast<QComboBox *>(nullptr));
    }
    for (const char *button : {"bnSave", "bnClear", "bnView", "bnDone"})
        check(button, static_cast<QPushButton *>(nullptr));
    return missing;
}

template <typename Control> Control *ReviewForm::need(const char *name)
{
    Control *control = findChild<Control *>(QLatin1String(name));
    // A form built without a control its kind's fields name cannot hold a
    // review: a fault of the build, met at the first start of the form.
    if (!control)
        qFatal("The %s form has no control %s", kindInfo(m_kind).title, name);
    return control;
}

QLineEdit *ReviewForm::box(std::string_view control) const
{
    for (const auto &b : m_boxes) {
        if (control == b.field->control)
            return b.control;
    }
    qFatal("No box %.*s on the %s form", int(control.size()), control.data(),
           kindInfo(m_kind).title);
}

void ReviewForm::clearReviewBoxes(const QString &pictureFolder)
{
    // The page's folder and extension and the reviewer belong to the
    // settings, not to one review.
    for (const auto &b : m_boxes) {
        if (b.field->roles & SettingRole)
            continue;
        if (b.field->roles & PictureRoles)
            b.control->setText(pictureFolder);
        else
            b.control->clear();
    }
}

void ReviewForm::clearQuakeReview(const QString &pictureFolder)
{
    clearReviewBoxes(pictureFolder);
    for (const auto &m : m_memos)
        m.control->clear();
}

ReviewFormValues ReviewForm::values() const
{
    ReviewFormValues v;
    for (const auto &b : m_boxes)
        v.*b.field->form = toAnsi(b.control->text());
    for (const auto &m : m_memos)
        v.*m.field->form = memoLines(m.control);
    for (const auto &l : m_lists) {
        const int index = l.control->currentIndex();
        v.*l.field->form = {index, index < 0 ? std::string() : toAnsi(l.control->itemText(index))};
    }
    return v;
}

void ReviewForm::announceLoaded()
{
    m_main.showStatus(QStringLiteral("Loaded the %1 \"%2\" for correction; Save Review puts it "
                                     "back in its place")
                          .arg(QLatin1String(kindInfo(m_kind).title), workTitle()));
}

void ReviewForm::showValues(const ReviewFormValues &v)
{
    fill([&] { showStoredValues(v); });
    // What is shown now is what is stored.
    setDirty(false);
}

void ReviewForm::showStoredValues(const ReviewFormValues &v)
{
    for (const auto &b : m_boxes) {
        // A box the kind's record does not keep (a Quake review's reviewer)
        // keeps what it holds.
        if (!fieldOfKind(b.field->kinds, m_kind))
            continue;
        b.control->setText(fromAnsiForEditing(v.*b.field->form));
        b.control->setCursorPosition(0);
    }
    for (const auto &m : m_memos)
        setMemoLines(m.control, v.*m.field->form);
    for (const auto &l : m_lists) {
        const int index = (v.*l.field->form).index;
        l.control->setCurrentIndex(index >= 0 && index < l.control->count() ? index : -1);
    }
}

bool ReviewForm::newReviewEnabled() const
{
    return m_clear->isEnabled();
}

void ReviewForm::enableNewReview()
{
    m_clear->setEnabled(true);
}

void ReviewForm::connectHandlers(const FormFrame &frame)
{
    m_frame = frame;
    for (const TextField &f : textFields()) {
        if (f.onFormOf(m_kind))
            m_boxes.push_back({&f, need<QLineEdit>(f.control)});
    }
    for (const MemoField &f : memoFields()) {
        if (fieldOfKind(f.kinds, m_kind))
            m_memos.push_back({&f, need<QPlainTextEdit>(f.control)});
    }
    for (const ListField &f : listFields()) {
        if (fieldOfKind(f.kinds, m_kind))
            m_lists.push_back({&f, need<QComboBox>(f.control)});
    }
    m_save = need<QPushButton>("bnSave");
    m_clear = need<QPushButton>("bnClear");
    m_view = need<QPushButton>("bnView");
    m_done = need<QPushButton>("bnDone");
    m_index = findChild<QPushButton *>(QStringLiteral("bnIndex"));
    // The blue boxes are settings, shared by every review of the kind.
    for (const auto &b : m_boxes) {
        QLineEdit *setting = b.control;
        if (!(b.field->roles & SettingRole) || setting->styleSheet().isEmpty())
            continue;
        const QString why =
            QStringLiteral("Blue: a setting, kept in the settings file for every %1, not with "
                           "this review alone")
                .arg(QLatin1String(kindInfo(m_kind).title));
        setting->setToolTip(setting->toolTip().isEmpty() ? why : setting->toolTip() + u'\n' + why);
    }
    // Texts are of any length; a box must not cut a reloaded one at its
    // default 32,767 characters.
    for (const auto &b : m_boxes)
        b.control->setMaxLength(std::numeric_limits<int>::max());
    // The form is at its Designer size now; its controls grow from there.
    const QSize design = size();
    new ControlStretcher(this, [design] { return design; }, {m_frame.buttonPanel, m_frame.pages});
    if (m_frame.buttonPanel) {
        const QSize panel(design.width(), PanelHeight);
        new ControlStretcher(m_frame.buttonPanel, [panel] { return panel; });
    }
    if (auto *tabs = qobject_cast<QTabWidget *>(m_frame.pages)) {
        const QSize tabsDesign(design.width(), design.height() - PanelHeight);
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget *page = tabs->widget(i);
            // A page's design size is the tab control's less its tabs and
            // frame, which show once the control is laid out.
            new ControlStretcher(page, [tabs, page, tabsDesign] {
                return tabsDesign - (tabs->size() - page->size());
            });
        }
    }
    watchForChanges();
    connect(m_save, &QPushButton::clicked, this, &ReviewForm::onSaveReview);
    connect(m_clear, &QPushButton::clicked, this, &ReviewForm::onNewReview);
    connect(m_view, &QPushButton::clicked, this, &ReviewForm::onViewReview);
    connect(m_done, &QPushButton::clicked, this, &ReviewForm::onReviewsDone);
    for (const auto &l : m_lists)
        l.control->setCurrentIndex(-1);
}

void ReviewForm::start()
{
    if (m_started)
        return;
    m_started = true;
    formShownAnew(m_main.store(), m_kind);
    m_fresh = draft();
    sessionStateChanged();
    // What the form's making put in its controls is no typed work.
    m_dirty = false;
}

void ReviewForm::sessionStateChanged()
{
    // Opened while the session is read, the form takes typing at once, but
    // what reads the session or fills one of its slots waits for it; a copy
    // that only looks never saves.
    const bool loaded = m_main.sessionLoaded();
    const QString reason = loaded ? m_main.readOnlyReason() : loadingSessionText();
    for (QPushButton *button : {m_save, m_index}) {
        if (button) {
            button->setEnabled(reason.isEmpty());
            button->setToolTip(reason);
        }
    }
    m_done->setEnabled(loaded);
    m_done->setToolTip(loaded ? QString() : loadingSessionText());
}

void ReviewForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    start();
    m_main.setFormCaption(mainCaption());
    // Shown first, or back after another form, where the settings it shares
    // may have changed: it takes them now, after the outgoing form gave its
    // own back.
    if (std::exchange(m_takeSettingsOnShow, false))
        fill([this] { takeSettings(); });
}

void ReviewForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_started && !event->spontaneous()) {
        giveSettings();
        m_takeSettingsOnShow = true;
    }
}

void ReviewForm::fill(const std::function<void()> &setControls)
{
    const bool wasFilling = std::exchange(m_filling, true);
    setControls();
    m_filling = wasFilling;
}

void ReviewForm::setDirty(bool dirty)
{
    m_dirty = dirty;
    emit changed();
}

void ReviewForm::watchForChanges()
{
    const auto typed = [this] {
        if (m_filling)
            return;
        setDirty(true);
        emit edited();
    };
    for (const auto &b : m_boxes)
        connect(b.control, &QLineEdit::textChanged, this, typed);
    for (const auto &m : m_memos) {
        QPlainTextEdit *edit = m.control;
        m_memoTexts[edit] = memoText(edit);
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, typed] {
            QString now = memoText(edit);
            QString &seen = m_memoTexts[edit];
            if (now == seen)
                return;
            seen = std::move(now);
            typed();
        });
    }
    for (const auto &l : m_lists)
        connect(l.control, &QComboBox::currentIndexChanged, this, typed);
}

QWidget *ReviewForm::controlFor(std::string_view field) const
{
    for (const auto &b : m_boxes) {
        if (field == b.field->control)
            return b.control;
    }
    for (const auto &m : m_memos) {
        if (field == m.field->control)
            return m.control;
    }
    for (const auto &l : m_lists) {
        if (field == l.field->control)
            return l.control;
    }
    return nullptr;
}

QString ReviewForm::reviewText() const
{
    QStringList texts;
    for (const auto &m : m_memos)
        texts.append(memoText(m.control));
    return texts.join(u'\n');
}

QString ReviewForm::pageFolder() const
{
    return box("txtDirTo")->text();
}

QString ReviewForm::workTitle() const
{
    // As the page's reader sees the name: "Castle of <b>Doom</b>" is
    // "Castle of Doom".
    const QString map = readerText(box("txtMapName")->text()).trimmed();
    if (!map.isEmpty())
        return map;
    const QString file = box("txtFilename")->text().trimmed();
    return file.isEmpty() ? QStringLiteral("untitled") : file;
}

void ReviewForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The button panel stays at the bottom, the page control fills the rest.
    if (m_frame.buttonPanel)
        m_frame.buttonPanel->setGeometry(0, height() - PanelHeight, width(), PanelHeight);
    if (m_frame.pages)
        m_frame.pages->setGeometry(0, 0, width(), height() - PanelHeight);
}

void ReviewForm::takeSettings()
{
    const auto s = m_main.settingsOf(m_kind);
    box("txtDirTo")->setText(fromAnsiForEditing(*s.dir));
    box("txtExtTo")->setText(fromAnsiForEditing(*s.ext));
    box("txtReviewer")->setText(fromAnsiForEditing(*s.reviewer));
    for (QLineEdit *box : {box("txtDirTo"), box("txtExtTo"), box("txtReviewer")})
        box->setCursorPosition(0);
}

void ReviewForm::giveSettings()
{
    const auto s = m_main.settingsOf(m_kind);
    *s.dir = toAnsi(box("txtDirTo")->text());
    *s.ext = toAnsi(box("txtExtTo")->text());
    *s.reviewer = toAnsi(box("txtReviewer")->text());
}

void ReviewForm::refillFolderAndExtension()
{
    const auto s = m_main.settingsOf(m_kind);
    box("txtDirTo")->setText(fromAnsiForEditing(*s.dir));
    box("txtExtTo")->setText(fromAnsiForEditing(*s.ext));
}

void ReviewForm::onSaveReview()
{
    // Refused here, before the store or a file is touched, in the words the
    // problems list has shown.
    if (const auto refusals = saveRefusals(m_kind, values()); !refusals.empty()) {
        showWarning(this, fromAnsiForEditing(refusals.front().text));
        return;
    }
    bool madeFolder = false;
    if (!makePageFolder(madeFolder))
        return;
    enableNewReview();
    std::string readAgain;
    const bool saved = runAction(this, [&] {
        readAgain = prepareSessionSave(m_main.store(), m_kind);
        storeReview(m_main.store(), m_kind, m_main.pageStyle(), values(), currentSaveStamp(),
                    m_main.yourReview(), m_main.pageLanguage());
        saveSessionFiles(m_main.store(), m_kind);
    });
    if (!saved)
        return;
    setDirty(false);
    const auto &st = m_main.store().state(m_kind);
    const TReview &review = m_main.store().reviews(m_kind)[size_t(st.OwnSlot)];
    const QString savedTo = QFileInfo(fromAnsi(pagePath(review))).absoluteFilePath();
    QString line =
        QStringLiteral("Saved \"%1\" to %2 (%3)")
            .arg(workTitle(), savedTo, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    if (madeFolder)
        line = QStringLiteral("Made the folder %1 for the pages. ")
                   .arg(QFileInfo(fromAnsi(review.SaveDir)).absoluteFilePath()) +
               line;
    m_main.showStatus(line, savedTo);
    m_main.pageSaved(m_kind, pagePath(review));
    if (!readAgain.empty())
        showWarning(this, fromAnsi(readAgain));
}

// The page's folder must be there before the save. The default folder is
// made without a word (the status line says so); any other missing folder
// is the error the save would give, with the offer to make it.
bool ReviewForm::makePageFolder(bool &made)
{
    const std::string folder = toAnsi(box("txtDirTo")->text());
    const QString path = fromAnsi(folder);
    if (path.isEmpty() || QFileInfo(path).isDir())
        return true;
    if (folder != DefaultPageFolder) {
        const QString page = path + box("txtFilename")->text() + box("txtExtTo")->text();
        if (!askQuestion(this,
                         QStringLiteral("The folder %1 does not exist, so the page %2 cannot be "
                                        "saved there yet.")
                             .arg(QDir::cleanPath(path), page),
                         QStringLiteral("Create the folder and save"), QStringLiteral("Cancel")))
            return false;
    }
    return runAction(this, [&] {
        makeFolders(folder);
        made = true;
    });
}

void ReviewForm::focusForTyping()
{
    QWidget *last = focusWidget();
    (last && isAncestorOf(last) ? last : box("txtFilename"))->setFocus(Qt::OtherFocusReason);
}

bool ReviewForm::reloadStored(const SessionRows &rows, int row)
{
    const auto values = copyReviewAction(m_main.store(), m_kind, rows, row, newReviewEnabled());
    if (!values)
        return false;
    showValues(*values);
    enableNewReview();
    announceLoaded();
    return true;
}

void ReviewForm::onNewReview()
{
    const bool cleared = runAction(this, [this] {
        newReview(m_main.store(), m_kind);
        fill([this] {
            clearForNewReview();
            refillFolderAndExtension();
        });
        box("txtFilename")->setFocus();
    });
    if (cleared)
        setDirty(false);
}

void ReviewForm::onViewReview()
{
    viewReview(reviewViewPath(toAnsi(box("txtDirTo")->text()), toAnsi(box("txtFilename")->text()),
                              toAnsi(box("txtExtTo")->text())),
               pageOpener());
}

void ReviewForm::onReviewsDone()
{
    m_main.showSessionReviews(m_kind, this);
}

void ReviewForm::writeAndViewReviewIndex()
{
    const bool written = runAction(this, [this] {
        writeReviewIndex(m_main.store(), m_kind);
        viewReview(reviewIndexPath(), pageOpener());
    });
    if (!written)
        return;
    QString line = QStringLiteral("Index written to %1")
                       .arg(QFileInfo(fromAnsi(reviewIndexPath())).absoluteFilePath());
    // The index links each page as "reviews/" + its name beside itself.
    const auto missing =
        unreachableIndexLinks(m_main.store().reviews(m_kind), m_kind, reviewIndexPath());
    if (!missing.empty()) {
        line += QStringLiteral("; %1 of its links lead nowhere: %2 is not there; the pages of "
                               "this kind are saved to %3")
                    .arg(missing.size())
                    .arg(fromAnsi(missing.front()),
                         QDir(pageFolder().isEmpty() ? QStringLiteral(".") : pageFolder())
                                 .absolutePath() +
                             QLatin1Char('/'));
    }
    m_main.showStatus(line);
}
