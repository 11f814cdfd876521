#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The lines of one memo. A full session holds some 160,000 memo lines; as
// strings of their own they took a third more memory than the session files
// and a heap allocation each. Lines read from a session file stay in the
// file's bytes, shared by every review read from it; lines set from a form
// are copied once into a block of the memo's own. Nothing is ever written
// into a block, so copies of a memo share it safely.
class MemoLines
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const MemoLines *memo, difference_type index) : m_memo(memo), m_index(index)
        {
        }

        std::string_view operator*() const { return (*m_memo)[static_cast<size_t>(m_index)]; }
        std::string_view operator[](difference_type n) const { return *(*this + n); }
        const_iterator &operator++() { return ++m_index, *this; }
        const_iterator operator++(int) { return {m_memo, m_index++}; }
        const_iterator &operator--() { return --m_index, *this; }
        const_iterator operator--(int) { return {m_memo, m_index--}; }
        const_iterator &operator+=(difference_type n) { return m_index += n, *this; }
        const_iterator &operator-=(difference_type n) { return m_index -= n, *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return a.m_index - b.m_index;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b)
        {
            return a.m_index == b.m_index;
        }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b)
        {
            return a.m_index <=> b.m_index;
        }

    private:
        const MemoLines *m_memo = nullptr;
        difference_type m_index = 0;
    };

    MemoLines() = default;
    // Copies `lines` into a block of the memo's own.
    MemoLines(std::initializer_list<std::string_view> lines);
    explicit MemoLines(std::span<const std::string> lines);
    explicit MemoLines(std::span<const std::string_view> lines);

    // Lines that stay where they are, kept alive by `owner`: no byte is
    // copied. The lines must span at most 4 GiB, from the first byte of
    // the first to the last byte of the last (see fitsShared); where they
    // lie in a larger file does not matter.
    static MemoLines shared(std::shared_ptr<const void> owner,
                            std::span<const std::string_view> lines);
    static bool fitsShared(std::span<const std::string_view> lines);

    size_t size() const { return m_lines.size(); }
    bool empty() const { return m_lines.empty(); }
    std::string_view operator[](size_t i) const
    {
        return {m_base + m_lines[i].offset, m_lines[i].length};
    }
    std::string_view back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, static_cast<std::ptrdiff_t>(size())}; }

    std::vector<std::string> toStrings() const { return {begin(), end()}; }

    friend bool operator==(const MemoLines &a, const MemoLines &b);

private:
    struct Line
    {
        uint32_t offset;
        uint32_t length;
    };

    std::shared_ptr<const void> m_owner;
    const char *m_base = nullptr;
    std::vector<Line> m_lines;
};
