// Cutting a fuzzer's input into the pieces a target feeds its code: whole frames with a few bytes
// in front that set the scene, and length-prefixed chunks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "net/command.h"

namespace vexal::fuzz {

// An input laid out as `head` bytes of settings (whatever does not make up a whole record, at most
// one record's length less one) and then records of `record` bytes. A seed that is only frames
// has no settings: every target reads missing settings as 0.
struct Records {
    std::span<const uint8_t> head;
    std::span<const uint8_t> body;
    size_t record;

    Records(std::span<const uint8_t> input, size_t recordSize)
        : head(input.first(input.size() % recordSize)), body(input.subspan(input.size() % recordSize)),
          record(recordSize) {}

    size_t count() const { return body.size() / record; }
    std::span<const uint8_t> at(size_t k) const { return body.subspan(k * record, record); }
    uint8_t setting(size_t k) const { return k < head.size() ? head[k] : 0; }
};

inline CommandFrame frameOf(std::span<const uint8_t> bytes) {
    CommandFrame f{};
    std::memcpy(f.data(), bytes.data(), std::min(bytes.size(), f.size()));
    return f;
}

// Reads a byte at a time, then the rest: 0 once the input is used up.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> data) : m_data(data) {}
    bool empty() const { return m_pos >= m_data.size(); }
    uint8_t byte() { return m_pos < m_data.size() ? m_data[m_pos++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    std::span<const uint8_t> take(size_t n) {
        n = std::min(n, m_data.size() - std::min(m_pos, m_data.size()));
        auto out = m_data.subspan(m_pos, n);
        m_pos += n;
        return out;
    }
    std::span<const uint8_t> rest() { return take(m_data.size()); }

private:
    std::span<const uint8_t> m_data;
    size_t m_pos = 0;
};

}  // namespace vexal::fuzz
