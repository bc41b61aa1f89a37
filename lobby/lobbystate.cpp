/*
 * Tracks the table program's life as the lobby sees it, from the messages the table posts and the
 * ones the lobby sends it, and reads a player's account figures for display. received and sent
 * move TableLink between None, Starting, Connecting, AtTable and Left, and keep three flags:
 * whether the login frame went out, whether the seat was refused, and whether the lobby asked to
 * leave. enterGame picks what pressing enter does from that state. Account views come either from
 * a file read on each call or from a store opened once and then kept.
 */
#include "lobby/lobbystate.h"

#include "server/accounts.h"

#include <algorithm>
#include <filesystem>

namespace vexal {

namespace {
// The table's messages to the lobby and the system commands it sends, as the table defines them.
constexpr uint32_t kSysCommand = 0x0112;
// A restore moves Starting on to Connecting and any other state to Left; in None every message is
// ignored, as checked above.
constexpr int64_t kRestore = 0xF120;
constexpr uint32_t kLoginSent = 771;
constexpr uint32_t kRoundRunning = 1125;
constexpr uint32_t kLoginPending = 1126;
constexpr uint32_t kDeal = 1127;
constexpr uint32_t kLeft = 1024;
constexpr uint32_t kLogin = 22;
}  // namespace

void TableLink::received(uint32_t message, int64_t wParam) {
    if (m_state == TableState::None)
        return;
    if (message == kSysCommand && wParam == kRestore) {
        m_state = m_state == TableState::Starting ? TableState::Connecting : TableState::Left;
        return;
    }
    switch (message) {
    case kLogin:
        // The login task posts 22 at each run before its frame is written, and the login answer
        // posts it when the seat is refused; only the second comes after the frame went out.
        if (m_loginWritten)
            m_refused = true;
        m_loginWritten = false;
        return;
    case kLoginSent:
        m_loginWritten = true;
        m_refused = false;
        // Left is kept, so a login or round message arriving after leaving does not put the player
        // back at the table.
        if (m_state != TableState::Left)
            m_state = TableState::AtTable;
        m_askedToLeave = false;
        return;
    case kLoginPending:
    case kRoundRunning:
    case kDeal:
        if (m_state != TableState::Left)
            m_state = TableState::AtTable;
        m_askedToLeave = false;
        return;
    case kLeft:
        // The table's kLeft counts only after the lobby itself sent 771 and no login or round
        // message from the table has cleared the flag since.
        if (m_askedToLeave)
            m_state = TableState::Left;
        m_askedToLeave = false;
        return;
    default:
        return;
    }
}

void TableLink::sent(uint32_t message) {
    if (m_state == TableState::None)
        return;
    switch (message) {
    // Sending kLeft leaves at once, without waiting for the table to answer.
    case kLeft:
        m_state = TableState::Left;
        m_askedToLeave = false;
        return;
    case kLoginSent:
        m_askedToLeave = true;
        return;
    case kRoundRunning:
        m_askedToLeave = false;
        return;
    // loginWritten is cleared, so the next 22 from the table is taken as the login task's own and
    // not as a refusal.
    case kLogin:
        m_state = TableState::Connecting;
        m_askedToLeave = false;
        m_loginWritten = false;
        return;
    default:
        return;
    }
}

EnterAction TableLink::enterGame() {
    // Each press of enter starts without the earlier refusal or login state.
    m_refused = false;
    m_loginWritten = false;
    switch (m_state) {
    case TableState::None:
        m_state = TableState::Starting;
        return EnterAction::StartTable;
    case TableState::Left:
        m_state = TableState::Connecting;
        m_askedToLeave = false;
        return EnterAction::Reenter;
    default:
        // A second login while one is on its way, or at a seat already, would cut the first one off.
        return EnterAction::ShowTable;
    }
}

const char* const kSeatRefusedText =
    "没能入座：这个帐号正在别的牌桌上打牌，或者现在没有空座位。请等正在进行的这一局结束后再点【进入游戏】。";

const char* tableStateText(TableState state) {
    switch (state) {
    case TableState::None:
        return "未进入游戏";
    case TableState::Starting:
    case TableState::Connecting:
        return "正在进入游戏…";
    case TableState::AtTable:
        return "游戏中";
    case TableState::Left:
        return "已离开游戏桌";
    }
    // Reached only for a value outside the five states.
    return "";
}

static AccountView viewOf(const server::AccountRecord& record, int32_t today, int reliefsPerDay) {
    AccountView view;
    view.status = AccountView::Status::Known;
    view.coins = record.coins;
    // Relief left depends on `today`, so the same record can give different counts on different
    // days.
    view.reliefLeft = server::reliefLeftToday(record, today, reliefsPerDay);
    view.level = server::levelOfScore(record.score);
    view.wins = record.wins;
    view.losses = record.losses;
    return view;
}

AccountView readAccountView(const std::string& path, const std::string& account, int32_t today, int reliefsPerDay) {
    AccountView view;
    // An empty path or a missing file returns the view as constructed, unlike a failed read, which
    // marks it Unreadable.
    if (path.empty())
        return view;
    server::AccountFileContents contents;
    switch (server::readAccountFile(path, contents, view.problem)) {
    case server::FileRead::Missing:
        return view;
    case server::FileRead::Failed:
        view.status = AccountView::Status::Unreadable;
        return view;
    case server::FileRead::Read:
        break;
    }
    // The first record whose account matches exactly wins; any later duplicate is ignored.
    const auto it = std::find_if(contents.records.begin(), contents.records.end(),
                                 [&](const server::AccountRecord& r) { return r.account == account; });
    if (it == contents.records.end()) {
        view.status = AccountView::Status::Unknown;
        return view;
    }
    return viewOf(*it, today, reliefsPerDay);
}

AccountView AccountStoreReader::read(const std::string& account, int32_t today, int reliefsPerDay) {
    AccountView view;
    if (!m_store) {
        // A spec containing :// is taken as a URL and skips the filesystem check. A path that does
        // not exist returns the plain view and leaves m_store empty, so the next read tries again.
        const bool url = m_spec.find("://") != std::string::npos;
        std::error_code ignored;
        if (!url && !std::filesystem::exists(m_spec, ignored))
            return view;
        // Opened read-only and kept for later reads. A failed open leaves m_store empty, so the
        // next call retries.
        m_store = server::openStore(m_spec, view.problem, server::StoreAccess::ReadOnly);
        if (!m_store) {
            view.status = AccountView::Status::Unreadable;
            return view;
        }
    }
    std::optional<server::AccountRecord> record;
    if (!m_store->load(account, record, view.problem)) {
        view.status = AccountView::Status::Unreadable;
        return view;
    }
    // A load that succeeds with no record is Unknown, apart from a failed load, which is
    // Unreadable.
    if (!record) {
        view.status = AccountView::Status::Unknown;
        return view;
    }
    return viewOf(*record, today, reliefsPerDay);
}

}  // namespace vexal
