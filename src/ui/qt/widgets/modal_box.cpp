/*
 * Runs a dialog to one of two results: RunModal takes a queued answer if one waits, else it blocks
 * in exec() until SendCommand ends the run through done().
 */
#include "ui/qt/widgets/modal_box.h"

#include "ui/qt/widgets/look.h"

namespace dorventa::ui::qt {

ModalResult AnswerQueue::AnswerWith(QDialog& box) {
  // Taken off the queue before it is called, so that an answer which runs another box on this
  // queue meets the next one. The queue must not be empty here.
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer(box);
}

ModalBox::ModalBox(QWidget* owner, const char* object_name, const QString& caption, QSize client,
                   QSize outer, QPoint bottom_left)
    : QDialog(owner) {
  SetUpForm(*this, object_name, caption, client);
  setModal(true);
  setSizeGripEnabled(false);
  // Placing the box explicitly also keeps Qt from centring it over its owner.
  move(ScreenPositionFromBottomLeft(bottom_left, outer));
}

ModalResult ModalBox::RunModal() {
  if (answers_ != nullptr && !answers_->empty()) return answers_->AnswerWith(*this);
  const int result = exec();
  return result == static_cast<int>(ModalResult::kOk) ? ModalResult::kOk : ModalResult::kCancel;
}

void ModalBox::SendCommand(ModalResult command) {
  done(static_cast<int>(command));
}

void ModalBox::reject() {
  SendCommand(ModalResult::kCancel);
}

}  // namespace dorventa::ui::qt
