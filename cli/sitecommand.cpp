#include "cli/pagescommands.h"

#include "cli/pagestool.h"
#include "io/codepage.h"
#include "io/fileio.h"
#include "pages/modernsite.h"
#include "store/ownfiles.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

namespace pagestool {

namespace {

// Makes the site's entry of each review given on a thread of its own, in
// the order given.
class EntryMaker
{
public:
    EntryMaker()
        : m_thread([this] {
              for (;;) {
                  std::unique_ptr<TReview> next;
                  {
                      std::unique_lock lock(m_mutex);
                      m_ready.wait(lock, [this] { return !m_queue.empty() || m_done; });
                      if (m_queue.empty())
                          return;
                      next = std::move(m_queue.front());
                      m_queue.pop_front();
                  }
                  m_room.notify_one();
                  try {
                      m_entries.push_back(siteEntry(*next));
                  } catch (...) {
                      m_failure = std::current_exception();
                  }
              }
          })
    {
    }
    ~EntryMaker()
    {
        if (m_thread.joinable())
            finish();
    }

    // A copy of `review` whose memos hold lines of their own.
    void add(const TReview &review)
    {
        auto copy = std::make_unique<TReview>(review);
        for (MemoLines &memo : copy->Lines) {
            const std::vector<std::string_view> lines(memo.begin(), memo.end());
            memo = MemoLines(std::span<const std::string_view>(lines));
        }
        {
            // A few reviews ahead at most: the session is never all in memory.
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [this] { return m_queue.size() < MaxAhead; });
            m_queue.push_back(std::move(copy));
        }
        m_ready.notify_one();
    }

    // Every entry, once the last is made; what the thread threw, thrown here.
    std::vector<SiteEntry> finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ready.notify_one();
        m_thread.join();
        if (m_failure)
            std::rethrow_exception(m_failure);
        return std::move(m_entries);
    }

private:
    static constexpr size_t MaxAhead = 16;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<std::unique_ptr<TReview>> m_queue;
    bool m_done = false;
    std::vector<SiteEntry> m_entries;
    std::exception_ptr m_failure;
    std::thread m_thread; // last: it starts once the rest is there
};

} // namespace

// Every stored review's modern page in one folder, and the site around them.
int site(const Options &o, const std::string &settingsPath, std::ostream &out, std::ostream &err)
{
    protectSessionFolder(o.dir);
    if (!prepareOutputFolder(o.out, out, err))
        return 1;
    const std::string settingsFile = o.settings.empty() ? settingsPath : o.settings;
    const Settings settings = toolSettings(settingsFile, err);
    const SiteSettings stored = loadSiteSettings(settingsFile);
    SiteOptions options;
    options.url = o.url.value_or(stored.url);
    options.title = o.title.value_or(stored.title);
    options.lang = o.lang.value_or(stored.lang);
    // Each review's words are read for the index on a second thread while
    // this one writes the pages; it gets a copy of the review, whose memo
    // lines the reading forgets once the next review comes.
    EntryMaker entries;
    PageRun run = writePages(o,
                             {PageStyle::Modern, o.reviewer.value_or(settings.SaveReviewer),
                              o.yourReview.value_or(settings.yourReview()), options.lang,
                              inFolder(o.out, "")},
                             err, [&](const TReview &r) { entries.add(r); });
    const std::vector<SiteEntry> listed = entries.finish();
    if (!run.sound)
        return 1;
    if (options.url.empty())
        err << "critora-pages: no site address (--url, or Url in the settings' section "
               "\"Site\"): no feed and no sitemap were written\n";
    try {
        for (const std::string &path :
             writeSiteFiles(fromAnsi(o.out).toUtf8().toStdString(), siteFiles(listed, options)))
            run.pages.push_back(toAnsi(QString::fromUtf8(path)));
    } catch (const IoError &e) {
        err << "critora-pages: " << e.text() << ": " << terminalText(e.path()) << "\n";
        ++run.failed;
    }
    const int count = reportWritten(run.pages, run.notWritten, out);
    out << listed.size() << (listed.size() == 1 ? " review, " : " reviews, ") << count
        << (count == 1 ? " file" : " files") << " written, " << run.upToDate << " pages up to date";
    if (run.failed > 0)
        out << ", " << run.failed << " failed";
    out << "\n";
    return run.failed == 0 ? 0 : 1;
}

} // namespace pagestool
