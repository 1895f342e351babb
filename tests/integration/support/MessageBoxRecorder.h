#pragma once
// While it lives, every box that the program shows through its message-box helper is recorded
// and answered with a set button instead of shown (the helper's hook; the hook that was set
// before comes back when it goes).
//
//   pelmora::test::MessageBoxRecorder boxes(IDNO);
//   ... code under test ...
//   ASSERT_EQ(boxes.Calls().size(), 1u);   // caption, text, flags and owner of each box
#include <windows.h>

#include <utility>
#include <vector>

#include "ui/MessageBox.h"

namespace pelmora::test {

class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int answer = IDOK) : answer_(answer) {
        previous_ = ui::SetMessageBoxHook([this](const ui::MessageBoxCall& call) {
            calls_.push_back(call);
            return answer_;
        });
    }
    ~MessageBoxRecorder() { ui::SetMessageBoxHook(std::move(previous_)); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    const std::vector<ui::MessageBoxCall>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); }
    void SetAnswer(int answer) { answer_ = answer; }

private:
    std::vector<ui::MessageBoxCall> calls_;
    int answer_;
    ui::MessageBoxHook previous_;
};

}  // namespace pelmora::test
