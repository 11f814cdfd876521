#include "forms/reviewform.h"

#include "forms/dialogs.h"
#include "forms/reviewformhost.h"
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
    QLineEdit *ReviewControls::*control;
    std::string ReviewFormValues::*field;
};

#define CRITORA_FIELD(name)                                                                        \
    {                                                                                              \
        &ReviewControls::name, &ReviewFormValues::name                                             \
    }

constexpr BoxField Boxes[] = {
    CRITORA_FIELD(txtFilename), CRITORA_FIELD(txtDirTo),       CRITORA_FIELD(txtExtTo),
    CRITORA_FIELD(txtMapName),  CRITORA_FIELD(txtAuthor),      CRITORA_FIELD(txtFileSize),
    CRITORA_FIELD(txtPlayers),  CRITORA_FIELD(txtCaption1),    CRITORA_FIELD(txtCaption2),
    CRITORA_FIELD(txtCaption3), CRITORA_FIELD(txtCaption4),    CRITORA_FIELD(txtSmall1),
    CRITORA_FIELD(txtLarge1),   CRITORA_FIELD(txtSmall2),      CRITORA_FIELD(txtLarge2),
    CRITORA_FIELD(txtSmall3),   CRITORA_FIELD(txtLarge3),      CRITORA_FIELD(txtSmall4),
    CRITORA_FIELD(txtLarge4),   CRITORA_FIELD(txtAuthorEmail), CRITORA_FIELD(txtAuthorWeb),
    CRITORA_FIELD(txtDownload), CRITORA_FIELD(txtReviewer),
};

struct MemoField
{
    QPlainTextEdit *ReviewControls::*control;
    std::vector<std::string> ReviewFormValues::*field;
};

// The introduction memo is filled first, as a reload always did.
constexpr MemoField Memos[] = {
    CRITORA_FIELD(QuorvaneMemo), CRITORA_FIELD(ReviewMemo),     CRITORA_FIELD(AuthorMemo),
    CRITORA_FIELD(ArchMemo),     CRITORA_FIELD(TexMemo),        CRITORA_FIELD(WalkMemo),
    CRITORA_FIELD(GameplayMemo), CRITORA_FIELD(ConclusionMemo),
};

struct ComboField
{
    QComboBox *ReviewControls::*control;
    ComboValue ReviewFormValues::*field;
};

constexpr ComboField Combos[] = {
    CRITORA_FIELD(ComboBox1),
    CRITORA_FIELD(ComboBox2),
    CRITORA_FIELD(cbReview),
};

#undef CRITORA_FIELD

// The boxes whose text becomes part of a file's path, by their labels.
constexpr struct
{
    QLineEdit *ReviewControls::*control;
    const char *label;
} PathBoxes[] = {
    {&ReviewControls::txtFilename, "Output Filename"},
    {&ReviewControls::txtDirTo, "Save Directory"},
    {&ReviewControls::txtExtTo, "File Extension"},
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
        text.append(fromAnsiForEditing(line));
    QString joined = text.join(u'\n');
    // A last empty line needs a line break after it to be seen as a line.
    if (!lines.empty() && lines.back().empty())
        joined.append(u'\n');
    memo->setPlainText(joined);
}

TReviewForm::TReviewForm(ReviewFormHost &main, int kind, QWidget *parent)
    : QWidget(parent), m_main(main), m_kind(kind)
{
}

TReviewForm::~TReviewForm()
{
    giveSettings();
}

void TReviewForm::clearBoxes(std::initializer_list<QLineEdit *> boxes)
{
    for (QLineEdit *box : boxes)
        box->clear();
}

void TReviewForm::clearQuakeReview(const QString &pictureFolder)
{
    const ReviewControls &c = m_controls;
    clearBoxes({c.txtFilename, c.txtMapName, c.txtDownload, c.txtAuthor, c.txtAuthorEmail,
                c.txtAuthorWeb, c.txtPlayers, c.txtFileSize, c.txtCaption1, c.txtCaption2});
    c.ReviewMemo->clear();
    for (QLineEdit *picture : {c.txtSmall1, c.txtLarge1, c.txtSmall2, c.txtLarge2})
        picture->setText(pictureFolder);
}

ReviewFormValues TReviewForm::values() const
{
    ReviewFormValues v;
    for (const auto &b : Boxes) {
        if (const QLineEdit *edit = m_controls.*b.control)
            v.*b.field = toAnsi(edit->text());
    }
    for (const auto &m : Memos) {
        if (const QPlainTextEdit *edit = m_controls.*m.control)
            v.*m.field = memoLines(edit);
    }
    for (const auto &c : Combos) {
        if (const QComboBox *combo = m_controls.*c.control) {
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
        if (m_kind != KindInspection && b.control == &ReviewControls::txtReviewer)
            continue;
        if (QLineEdit *edit = m_controls.*b.control) {
            edit->setText(fromAnsiForEditing(v.*b.field));
            edit->setCursorPosition(0);
        }
    }
    for (const auto &m : Memos) {
        if (QPlainTextEdit *edit = m_controls.*m.control)
            setMemoLines(edit, v.*m.field);
    }
    for (const auto &c : Combos) {
        if (QComboBox *combo = m_controls.*c.control) {
            const int index = (v.*c.field).index;
            combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
        }
    }
}

bool TReviewForm::newReviewEnabled() const
{
    return m_controls.bnClear->isEnabled();
}

void TReviewForm::enableNewReview()
{
    m_controls.bnClear->setEnabled(true);
}

void TReviewForm::connectHandlers(const ReviewControls &controls)
{
    m_controls = controls;
    connect(m_controls.bnSave, &QPushButton::clicked, this, &TReviewForm::bnSaveClick);
    connect(m_controls.bnClear, &QPushButton::clicked, this, &TReviewForm::bnClearClick);
    connect(m_controls.bnView, &QPushButton::clicked, this, &TReviewForm::bnViewClick);
    connect(m_controls.bnDone, &QPushButton::clicked, this, &TReviewForm::bnDoneClick);
    for (const auto &c : Combos) {
        if (QComboBox *combo = m_controls.*c.control)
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
    if (m_controls.buttonPanel)
        m_controls.buttonPanel->setGeometry(0, height() - PanelHeight, width(), PanelHeight);
    if (m_controls.pages)
        m_controls.pages->setGeometry(0, 0, width(), height() - PanelHeight);
}

void TReviewForm::FormShow()
{
    m_main.setFormCaption(mainCaption());
    FormShown(m_main.store(), m_kind);
    takeSettings();
}

void TReviewForm::takeSettings()
{
    const auto s = m_main.settingsOf(m_kind);
    m_controls.txtDirTo->setText(fromAnsiForEditing(*s.dir));
    m_controls.txtExtTo->setText(fromAnsiForEditing(*s.ext));
    m_controls.txtReviewer->setText(fromAnsiForEditing(*s.reviewer));
    for (QLineEdit *box : {m_controls.txtDirTo, m_controls.txtExtTo, m_controls.txtReviewer})
        box->setCursorPosition(0);
}

void TReviewForm::giveSettings()
{
    const auto s = m_main.settingsOf(m_kind);
    *s.dir = toAnsi(m_controls.txtDirTo->text());
    *s.ext = toAnsi(m_controls.txtExtTo->text());
    *s.reviewer = toAnsi(m_controls.txtReviewer->text());
}

void TReviewForm::refillFolderAndExtension()
{
    const auto s = m_main.settingsOf(m_kind);
    m_controls.txtDirTo->setText(fromAnsiForEditing(*s.dir));
    m_controls.txtExtTo->setText(fromAnsiForEditing(*s.ext));
}

bool TReviewForm::captionsFit()
{
    const QLineEdit *captions[] = {m_controls.txtCaption1, m_controls.txtCaption2,
                                   m_controls.txtCaption3, m_controls.txtCaption4};
    for (int n = 1; n <= 4; ++n) {
        const QLineEdit *caption = captions[n - 1];
        // Characters as the reader sees them, not the bytes they are stored in.
        if (caption && caption->text().toUcs4().size() > MaxCaptionLength) {
            showWarning(this, QStringLiteral("Caption length in Caption %1 Input box is greater "
                                             "than 31 characters\r\nPlease shorten caption")
                                  .arg(n));
            return false;
        }
    }
    return true;
}

// A path is stored in the session file in its code page; a character outside
// it would be stored as a character reference and name another file.
bool TReviewForm::pathsFit()
{
    for (const auto &p : PathBoxes) {
        const QString text = (m_controls.*p.control)->text();
        if (const auto c = firstOutsideCodePage(text)) {
            showWarning(this, QStringLiteral("The box \"%1\" holds the character \"%2\", which "
                                             "a page's path cannot hold here.\r\nPlease use a "
                                             "name without it.")
                                  .arg(QLatin1String(p.label), QString::fromUcs4(&*c, 1)));
            return false;
        }
    }
    return true;
}

void TReviewForm::bnSaveClick()
{
    if (!captionsFit() || !pathsFit())
        return;
    enableNewReview();
    runAction(this, [this] {
        PrepareSessionSave(m_main.store(), m_kind);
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
        m_controls.txtFilename->setFocus();
    });
}

void TReviewForm::bnViewClick()
{
    ViewReview(reviewViewPath(toAnsi(m_controls.txtDirTo->text()),
                              toAnsi(m_controls.txtFilename->text()),
                              toAnsi(m_controls.txtExtTo->text())),
               pageOpener());
}

void TReviewForm::bnDoneClick()
{
    m_main.showSessionReviews(m_kind, this);
}

void TReviewForm::writeAndViewReviewIndex()
{
    runAction(this, [this] {
        WriteReviewIndex(m_main.store(), m_kind);
        ViewReview(reviewIndexPath(), pageOpener());
    });
}
