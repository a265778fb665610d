#pragma once
// NoteLog: the file "NoteInfo.txt" in the data folder, to which every sent and received note is appended
// with its peer and the time. Only the user can read it (0600).
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

class NoteLog {
public:
    static constexpr const char* kFileName = "NoteInfo.txt";

    // The entry's bytes: the texts "SendToID", "Name", "exinfo" of the language file's [others] section
    // (in the system code page), the receiver's id, name (nameKnown false: the "UnAquire" text), the local
    // time and the note text.
    static std::string Entry(uint32_t receiver, std::string_view name, bool nameKnown, std::string_view note,
                             time_t when);
    // The entry of a received note: [common] "Receive", " ID:" and the sender in place of "SendToID" and
    // the receiver, the rest as Entry.
    static std::string ReceivedEntry(uint32_t sender, std::string_view name, bool nameKnown,
                                     std::string_view note, time_t when);
    // The full path of the file in the data folder.
    static std::filesystem::path Path();
    // Appends one entry; false when the file cannot be written (the entry is then lost).
    static bool Append(uint32_t receiver, std::string_view name, bool nameKnown, std::string_view note);
    // Appends an entry already built; false when the file cannot be written.
    static bool AppendEntry(const std::string& entry);
};
