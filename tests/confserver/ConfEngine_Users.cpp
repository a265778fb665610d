// Changes of user records: a user may change his own record (2012) but not his rights; an administrator
// may change any user's (2031). The server decides both from the session, never from the client.
#include <algorithm>

#include "ConfEngine.h"

namespace confsrv {

void ConfEngine::ModifyRecord(ConnId conn, Conn& c, uint32_t code, const uint8_t* rec) {
    const uint8_t* area = rec + wire::kLoginRecordArea;
    const uint32_t subject =
        code == kModifyOwnInfo ? GetU32(area + wire::kUserId) : GetU32(rec + wire::kLoginArg);
    auto account = accounts_.find(subject);
    const UserAccount* self = FindAccount(c.user);
    const bool allowed = account != accounts_.end() &&
                         (code == kModifyOwnInfo ? subject == c.user
                                                 : self && (self->rights & wire::kRightAdministrator) &&
                                                       GetU32(area + wire::kUserId) == subject);
    if (!allowed) {
        Log("user " + std::to_string(c.user) + ": change of user " + std::to_string(subject) + " refused");
        SendLogin(conn, MakeLoginRecord(kModifyRefused, c.user, subject));
        return;
    }
    Bytes stored(area, area + wire::kLoginRecordAreaSize);
    const std::string name = GetText(area + wire::kUserName, wire::kUserNameSize);
    if (!name.empty() && name.find(':') == std::string::npos) account->second.name = name;
    account->second.password = GetText(area + wire::kUserPassword, wire::kUserPasswordSize);
    // A user's own change keeps the rights the server gave; an administrator sets them.
    if (code == kModifyOwnInfo)
        stored[wire::kUserRights] = account->second.rights;
    else
        account->second.rights = stored[wire::kUserRights];
    std::fill(stored.begin() + wire::kUserPassword,
              stored.begin() + wire::kUserPassword + wire::kUserPasswordSize, 0);
    userAreas_[subject] = std::move(stored);
    Log("user " + std::to_string(c.user) + " changed the record of user " + std::to_string(subject));
    Bytes done = MakeLoginRecord(kModifyDone, subject, 0);
    if (code == kModifyOwnInfo)
        PutText(&done[wire::kLoginPassword], wire::kLoginPasswordSize, account->second.password);
    SendLogin(conn, done);
}

}  // namespace confsrv
