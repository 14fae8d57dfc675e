#pragma once

#include <QMetaType>

// A word of flags addressed by bit number. Copies and compares the whole word.
template<typename T>
class Bitset
{
public:
    constexpr Bitset() = default;
    constexpr explicit Bitset(T word) : m_word(word) {}

    constexpr T value() const { return m_word; }
    constexpr bool test(unsigned bit) const { return bit < sizeof(T) * 8 && ((m_word >> bit) & T(1)) != 0; }
    constexpr bool any() const { return m_word != 0; }

    void set(unsigned bit, bool on = true)
    {
        if (bit >= sizeof(T) * 8)
            return;
        if (on)
            m_word |= T(1) << bit;
        else
            m_word &= ~(T(1) << bit);
    }
    void reset() { m_word = 0; }

    constexpr bool operator==(const Bitset &other) const { return m_word == other.m_word; }
    constexpr bool operator!=(const Bitset &other) const { return m_word != other.m_word; }

private:
    T m_word = 0;
};

Q_DECLARE_METATYPE(Bitset<unsigned long>)
