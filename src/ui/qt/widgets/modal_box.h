#pragma once

#include <QDialog>
#include <deque>
#include <functional>

#include "ui/components.h"

namespace dorventa::ui::qt {

/// Answers for the next boxes, in the order they come. A box that finds an
/// answer waiting is created as usual but not shown: the answer gets the box
/// (to look at it or fill it in) and returns the modal result. Tests answer the
/// boxes through this; the program never queues anything.
class AnswerQueue {
 public:
  using Answer = std::function<ModalResult(QDialog& box)>;

  void Push(Answer answer) { answers_.push_back(std::move(answer)); }
  void Push(ModalResult result) {
    answers_.push_back([result](QDialog&) { return result; });
  }
  bool empty() const { return answers_.empty(); }
  std::size_t size() const { return answers_.size(); }
  /// Takes the next answer and applies it to `box`.
  ModalResult AnswerWith(QDialog& box);

 private:
  std::deque<Answer> answers_;
};

/// The base of the three boxes: a fixed-size form placed on the screen by its
/// bottom-left corner, run modally with the OK or the Cancel command as result.
/// Closing it by its frame (or Escape) gives the Cancel command.
class ModalBox : public QDialog {
  Q_OBJECT

 public:
  /// `outer` is the size frame included, which decides the screen position.
  ModalBox(QWidget* owner, const char* object_name, const QString& caption, QSize client,
           QSize outer, QPoint bottom_left);

  /// Shows the box modally (or takes the queued answer) and returns the command
  /// that ended it. May be called again after it returned.
  ModalResult RunModal();

  void SetAnswers(AnswerQueue* answers) { answers_ = answers; }

  /// Ends the modal run with a command, as the box's buttons do.
  void SendCommand(ModalResult command);

  void reject() override;

 private:
  AnswerQueue* answers_ = nullptr;
};

}  // namespace dorventa::ui::qt
