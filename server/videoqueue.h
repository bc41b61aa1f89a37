// What waits to be written to one video connection. Pictures are dropped when the reader falls
// behind (any picture decodes alone, so the next one shows); everything else is kept, up to a hard
// bound past which the connection is given up. Nothing here grows without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace vexal::server {

class SendQueue {
public:
    enum class Push { Queued, Dropped, Overflow };

    // A picture is queued while the bytes waiting stay within `frameBytes`, or when nothing waits
    // (so a picture larger than the bound still gets through to a reader that keeps up). Anything
    // else is queued while the bytes waiting stay within `hardBytes`.
    SendQueue(size_t frameBytes, size_t hardBytes) : m_frameBytes(frameBytes), m_hardBytes(hardBytes) {}

    Push push(std::vector<uint8_t> message, bool droppable) {
        const size_t after = m_bytes + message.size();
        if (droppable && after > m_frameBytes && !m_messages.empty()) {
            ++m_dropped;
            return Push::Dropped;
        }
        if (!droppable && after > m_hardBytes)
            return Push::Overflow;
        m_bytes = after;
        m_messages.push_back(std::move(message));
        return Push::Queued;
    }

    bool empty() const { return m_messages.empty(); }
    size_t size() const { return m_messages.size(); }
    // Stays where it is until popped, whatever is pushed meanwhile.
    const std::vector<uint8_t>& at(size_t i) const { return m_messages[i]; }
    void pop(size_t n) {
        for (; n > 0 && !m_messages.empty(); --n) {
            m_bytes -= m_messages.front().size();
            m_messages.pop_front();
        }
    }
    size_t bytes() const { return m_bytes; }
    uint64_t dropped() const { return m_dropped; }

private:
    size_t m_frameBytes;
    size_t m_hardBytes;
    std::deque<std::vector<uint8_t>> m_messages;
    size_t m_bytes = 0;
    uint64_t m_dropped = 0;
};

}  // namespace vexal::server
