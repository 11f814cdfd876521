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
    const std::string_view text = *block;
    return MemoLines::shared(std::move(block), text, views);
}

} // namespace

MemoLines::MemoLines(std::initializer_list<std::string_view> lines)
    : MemoLines(std::span<const std::string_view>(lines.begin(), lines.size()))
{
}

MemoLines::MemoLines(std::span<const std::string> lines) : MemoLines(ownCopy(lines)) {}

MemoLines::MemoLines(std::span<const std::string_view> lines) : MemoLines(ownCopy(lines)) {}

MemoLines MemoLines::shared(std::shared_ptr<const void> owner, std::string_view text,
                            std::span<const std::string_view> lines)
{
    MemoLines memo;
    if (lines.empty())
        return memo;
    memo.m_owner = std::move(owner);
    memo.m_base = text.data();
    memo.m_lines.reserve(lines.size());
    // A line past the end of a cut-off file is empty and points nowhere.
    for (const auto &line : lines)
        memo.m_lines.push_back({line.empty() ? 0 : static_cast<uint32_t>(line.data() - text.data()),
                                static_cast<uint32_t>(line.size())});
    return memo;
}

bool operator==(const MemoLines &a, const MemoLines &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}
