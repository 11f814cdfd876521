#include "forms/reviewform.h"

#include "forms/OldRvwU.h"
#include "forms/dialogs.h"
#include "forms/mainU.h"
#include "io/codepage.h"
#include "pages/reviewindex.h"
#include "settings/viewpage.h"
#include "store/sessionfiles.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

struct BoxField
{
    const char *name;
    std::string ReviewFormValues::*field;
};

constexpr BoxField Boxes[] = {
    {"txtFilename", &ReviewFormValues::txtFilename},
    {"txtDirTo", &ReviewFormValues::txtDirTo},
    {"txtExtTo", &ReviewFormValues::txtExtTo},
    {"txtMapName", &ReviewFormValues::txtMapName},
    {"txtAuthor", &ReviewFormValues::txtAuthor},
    {"txtFileSize", &ReviewFormValues::txtFileSize},
    {"txtPlayers", &ReviewFormValues::txtPlayers},
    {"txtCaption1", &ReviewFormValues::txtCaption1},
    {"txtCaption2", &ReviewFormValues::txtCaption2},
    {"txtCaption3", &ReviewFormValues::txtCaption3},
    {"txtCaption4", &ReviewFormValues::txtCaption4},
    {"txtSmall1", &ReviewFormValues::txtSmall1},
    {"txtLarge1", &ReviewFormValues::txtLarge1},
    {"txtSmall2", &ReviewFormValues::txtSmall2},
    {"txtLarge2", &ReviewFormValues::txtLarge2},
    {"txtSmall3", &ReviewFormValues::txtSmall3},
    {"txtLarge3", &ReviewFormValues::txtLarge3},
    {"txtSmall4", &ReviewFormValues::txtSmall4},
    {"txtLarge4", &ReviewFormValues::txtLarge4},
    {"txtAuthorEmail", &ReviewFormValues::txtAuthorEmail},
    {"txtAuthorWeb", &ReviewFormValues::txtAuthorWeb},
    {"txtDownload", &ReviewFormValues::txtDownload},
    {"txtReviewer", &ReviewFormValues::txtReviewer},
};

struct MemoField
{
    const char *name;
    std::vector<std::string> ReviewFormValues::*field;
};

// The introduction memo is filled first, as a reload always did.
constexpr MemoField Memos[] = {
    {"QuorvaneMemo", &ReviewFormValues::QuorvaneMemo},
    {"ReviewMemo", &ReviewFormValues::ReviewMemo},
    {"AuthorMemo", &ReviewFormValues::AuthorMemo},
    {"ArchMemo", &ReviewFormValues::ArchMemo},
    {"TexMemo", &ReviewFormValues::TexMemo},
    {"WalkMemo", &ReviewFormValues::WalkMemo},
    {"GameplayMemo", &ReviewFormValues::GameplayMemo},
    {"ConclusionMemo", &ReviewFormValues::ConclusionMemo},
};

struct ComboField
{
    const char *name;
    ComboValue ReviewFormValues::*field;
};

constexpr ComboField Combos[] = {
    {"ComboBox1", &ReviewFormValues::ComboBox1},
    {"ComboBox2", &ReviewFormValues::ComboBox2},
    {"cbReview", &ReviewFormValues::cbReview},
};

constexpr int MaxCaptionLength = 31;

} // namespace

std::vector<std::string> memoLines(const QPlainTextEdit *memo)
{
    const QString text = memo->toPlainText();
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
        text.append(fromAnsi(line));
    QString joined = text.join(u'\n');
    // A last empty line needs a line break after it to be seen as a line.
    if (!lines.empty() && lines.back().empty())
        joined.append(u'\n');
    memo->setPlainText(joined);
}

TReviewForm::TReviewForm(TfmMain &main, int kind, QWidget *parent)
    : QWidget(parent), m_main(main), m_kind(kind)
{
}

TReviewForm::~TReviewForm()
{
    giveSettings();
}

QLineEdit *TReviewForm::box(const char *name) const
{
    return findChild<QLineEdit *>(QLatin1String(name));
}

QPlainTextEdit *TReviewForm::memo(const char *name) const
{
    return findChild<QPlainTextEdit *>(QLatin1String(name));
}

void TReviewForm::clearBoxes(std::initializer_list<const char *> names)
{
    for (const char *name : names)
        box(name)->clear();
}

void TReviewForm::clearQuakeReview(const QString &pictureFolder)
{
    clearBoxes({"txtFilename", "txtMapName", "txtDownload", "txtAuthor", "txtAuthorEmail",
                "txtAuthorWeb", "txtPlayers", "txtFileSize", "txtCaption1", "txtCaption2"});
    memo("ReviewMemo")->clear();
    for (const char *picture : {"txtSmall1", "txtLarge1", "txtSmall2", "txtLarge2"})
        box(picture)->setText(pictureFolder);
}

ReviewFormValues TReviewForm::values() const
{
    ReviewFormValues v;
    for (const auto &b : Boxes) {
        if (const QLineEdit *edit = box(b.name))
            v.*b.field = toAnsi(edit->text());
    }
    for (const auto &m : Memos) {
        if (const QPlainTextEdit *edit = memo(m.name))
            v.*m.field = memoLines(edit);
    }
    for (const auto &c : Combos) {
        if (const auto *combo = findChild<QComboBox *>(QLatin1String(c.name))) {
            const int index = combo->currentIndex();
            v.*c.field = {index, index < 0 ? std::string() : toAnsi(combo->itemText(index))};
        }
    }
    return v;
}

void TReviewForm::showValues(const ReviewFormValues &v)
{
    for (const auto &b : Boxes) {
        // The reviewer of a Quake review is not stored, so a reload keeps
        // what the box holds.
        if (m_kind != KindInspection && std::string_view(b.name) == "txtReviewer")
            continue;
        if (QLineEdit *edit = box(b.name)) {
            edit->setText(fromAnsi(v.*b.field));
            edit->setCursorPosition(0);
        }
    }
    for (const auto &m : Memos) {
        if (QPlainTextEdit *edit = memo(m.name))
            setMemoLines(edit, v.*m.field);
    }
    for (const auto &c : Combos) {
        if (auto *combo = findChild<QComboBox *>(QLatin1String(c.name))) {
            const int index = (v.*c.field).index;
            combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
        }
    }
}

bool TReviewForm::newReviewEnabled() const
{
    return findChild<QPushButton *>(QStringLiteral("bnClear"))->isEnabled();
}

void TReviewForm::enableNewReview()
{
    findChild<QPushButton *>(QStringLiteral("bnClear"))->setEnabled(true);
}

void TReviewForm::connectHandlers()
{
    const struct
    {
        const char *button;
        void (TReviewForm::*handler)();
    } handlers[] = {
        {"bnSave", &TReviewForm::bnSaveClick},
        {"bnClear", &TReviewForm::bnClearClick},
        {"bnView", &TReviewForm::bnViewClick},
        {"bnDone", &TReviewForm::bnDoneClick},
    };
    for (const auto &h : handlers) {
        connect(findChild<QPushButton *>(QLatin1String(h.button)), &QPushButton::clicked, this,
                h.handler);
    }
    for (const auto &c : Combos) {
        if (auto *combo = findChild<QComboBox *>(QLatin1String(c.name)))
            combo->setCurrentIndex(-1);
    }
}

void TReviewForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TReviewForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The button panel stays at the bottom, the page control fills the rest.
    constexpr int PanelHeight = 68;
    for (const char *name : {"Panel1", "v"}) {
        if (auto *panel = findChild<QFrame *>(QLatin1String(name), Qt::FindDirectChildrenOnly))
            panel->setGeometry(0, height() - PanelHeight, width(), PanelHeight);
    }
    if (auto *pages = findChild<QTabWidget *>(QStringLiteral("PageControl1")))
        pages->setGeometry(0, 0, width(), height() - PanelHeight);
}

void TReviewForm::FormShow()
{
    m_main.setWindowTitle(mainCaption());
    FormShown(m_main.store(), m_kind);
    takeSettings();
}

void TReviewForm::takeSettings()
{
    const auto s = m_main.settingsOf(m_kind);
    box("txtDirTo")->setText(fromAnsi(*s.dir));
    box("txtExtTo")->setText(fromAnsi(*s.ext));
    box("txtReviewer")->setText(fromAnsi(*s.reviewer));
    for (const char *name : {"txtDirTo", "txtExtTo", "txtReviewer"})
        box(name)->setCursorPosition(0);
}

void TReviewForm::giveSettings()
{
    const auto s = m_main.settingsOf(m_kind);
    *s.dir = toAnsi(box("txtDirTo")->text());
    *s.ext = toAnsi(box("txtExtTo")->text());
    *s.reviewer = toAnsi(box("txtReviewer")->text());
}

void TReviewForm::refillFolderAndExtension()
{
    const auto s = m_main.settingsOf(m_kind);
    box("txtDirTo")->setText(fromAnsi(*s.dir));
    box("txtExtTo")->setText(fromAnsi(*s.ext));
}

bool TReviewForm::captionsFit()
{
    for (int n = 1; n <= 4; ++n) {
        const std::string name = "txtCaption" + std::to_string(n);
        const QLineEdit *caption = box(name.c_str());
        if (caption && toAnsi(caption->text()).size() > MaxCaptionLength) {
            showWarning(this, QStringLiteral("Caption length in Caption %1 Input box is greater "
                                             "than 31 characters\r\nPlease shorten caption")
                                  .arg(n));
            return false;
        }
    }
    return true;
}

void TReviewForm::bnSaveClick()
{
    if (!captionsFit())
        return;
    enableNewReview();
    runAction(this, [this] {
        StoreReview(m_main.store(), m_kind, m_main.pageStyle(), values(), currentSaveStamp(),
                    m_main.yourReview());
        SaveSessionFiles(m_main.store(), m_kind);
    });
}

void TReviewForm::bnClearClick()
{
    runAction(this, [this] {
        NewReview(m_main.store(), m_kind);
        clearForNewReview();
        refillFolderAndExtension();
        box("txtFilename")->setFocus();
    });
}

void TReviewForm::bnViewClick()
{
    ViewReview(reviewViewPath(toAnsi(box("txtDirTo")->text()), toAnsi(box("txtFilename")->text()),
                              toAnsi(box("txtExtTo")->text())),
               pageOpener());
}

void TReviewForm::bnDoneClick()
{
    m_main.oldRvw().showFor(m_kind, this);
}

void TReviewForm::writeAndViewReviewIndex()
{
    runAction(this, [this] {
        WriteReviewIndex(m_main.store(), m_kind);
        ViewReview(reviewIndexPath(), pageOpener());
    });
}
