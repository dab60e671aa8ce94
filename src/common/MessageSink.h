#pragma once

#include <QString>

// Standard message-box flag word and answer codes.
namespace MsgFlags {
inline constexpr int OkOnly = 0;
inline constexpr int YesNo = 4;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int DefaultButton2 = 256;

inline constexpr int ButtonMask = 0x0F;
inline constexpr int IconMask = 0xF0;
inline constexpr int DefaultMask = 0xF00;
}  // namespace MsgFlags

namespace MsgAnswer {
inline constexpr int Ok = 1;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
}  // namespace MsgAnswer

// One message box to show. Localised boxes carry their numbers; literal
// boxes have messageNumber and titleNumber -1.
struct MessageBoxRequest {
  int messageNumber = -1;
  int titleNumber = -1;
  QString text;
  QString title;
  int flags = 0;
  // Own labels for the Yes and No buttons of a Yes/No box (both set or
  // neither). Such a box is answered only by one of its two buttons: Escape
  // and the window's close button do nothing.
  QString jaText;
  QString neinText;
};

// Shows a message box and returns the code of the button pressed.
// The Qt implementation shows a real box; tests record and answer from a
// script; the command line prints.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual int show(const MessageBoxRequest& request) = 0;
};
