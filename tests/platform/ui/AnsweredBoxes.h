#pragma once
// Message boxes answered in place of a user while the object lives: OK, or Yes to questions when asked
// for; the texts shown are kept.
#include <mutex>
#include <string>
#include <vector>

#include "msg/MessageBox.h"

namespace uitest {

class AnsweredBoxes {
public:
    explicit AnsweredBoxes(bool yesToQuestions = false) {
        previous_ = plat::ui::SetMessageBoxPresenter(
            [this, yesToQuestions](const std::string& text, const std::string&, unsigned style) {
                std::lock_guard lock(m_);
                texts_.push_back(text);
                const bool question = (style & 0xF) == plat::ui::MB_YESNO;
                return yesToQuestions && question ? plat::ui::IDYES : plat::ui::IDOK;
            });
    }
    ~AnsweredBoxes() { plat::ui::SetMessageBoxPresenter(previous_); }
    AnsweredBoxes(const AnsweredBoxes&) = delete;
    AnsweredBoxes& operator=(const AnsweredBoxes&) = delete;

    std::vector<std::string> Texts() {
        std::lock_guard lock(m_);
        return texts_;
    }
    bool Saw(const std::string& text) {
        for (const std::string& t : Texts())
            if (t == text) return true;
        return false;
    }

private:
    std::mutex m_;
    std::vector<std::string> texts_;
    plat::ui::MessageBoxPresenter previous_;
};

}  // namespace uitest
