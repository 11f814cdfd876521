#include "store/memolines.h"

#include <algorithm>
#include <new>

namespace {

// A block of the memo's own holding `lines`, and the lines within it.
template <typename Text> MemoLines ownCopy(std::span<const Text> lines)
{
    if (lines.empty())
        return {};
    size_t total = 0;
    for (const auto &line : lines)
        total += line.size() + 1;
    if (total > UINT32_MAX)
        throw std::bad_alloc();
    auto block = std::make_shared<std::string>();
    block->reserve(total);
    // A newline after each line keeps its bytes apart from the next line's,
    // so no two lines start at the same address.
    for (const auto &line : lines) {
        block->append(line.data(), line.size());
        block->push_back('\n');
    }
    std::vector<std::string_view> views;
    views.reserve(lines.size());
    size_t offset = 0;
    for (const auto &line : lines) {
        views.emplace_back(block->data() + offset, line.size());
        offset += line.size() + 1;
    }
    return MemoLines::shared(std::move(block), views);
}

} // namespace

MemoLines::MemoLines(std::initializer_list<std::string_view> lines)
    : MemoLines(std::span<const std::string_view>(lines.begin(), lines.size()))
{
}

MemoLines::MemoLines(std::span<const std::string> lines) : MemoLines(ownCopy(lines)) {}

MemoLines::MemoLines(std::span<const std::string_view> lines) : MemoLines(ownCopy(lines)) {}

namespace {

// The bytes the non-empty `lines` span, from the first to the end of the last.
std::pair<const char *, const char *> spanOf(std::span<const std::string_view> lines)
{
    const char *first = nullptr;
    const char *last = nullptr;
    for (const auto &line : lines) {
        if (line.empty())
            continue;
        if (!first || line.data() < first)
            first = line.data();
        if (!last || line.data() + line.size() > last)
            last = line.data() + line.size();
    }
    return {first, last};
}

} // namespace

bool MemoLines::fitsShared(std::span<const std::string_view> lines)
{
    const auto [first, last] = spanOf(lines);
    return static_cast<size_t>(last - first) <= UINT32_MAX;
}

MemoLines MemoLines::shared(std::shared_ptr<const void> owner,
                            std::span<const std::string_view> lines)
{
    MemoLines memo;
    if (lines.empty())
        return memo;
    memo.m_owner = std::move(owner);
    // Offsets count from the memo's own first byte, not the file's, so a
    // memo far into a file of many gigabytes stays where it is.
    memo.m_base = spanOf(lines).first;
    memo.m_lines.reserve(lines.size());
    // A line past the end of a cut-off file is empty and points nowhere.
    for (const auto &line : lines)
        memo.m_lines.push_back({line.empty() ? 0 : static_cast<uint32_t>(line.data() - memo.m_base),
                                static_cast<uint32_t>(line.size())});
    return memo;
}

bool operator==(const MemoLines &a, const MemoLines &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}
