#pragma once
// The three number forms of the client messages: reals, angles and milliseconds.
#include <cstddef>
#include <span>
#include <string>

#include "net/send_buffer.h"
#include "platform/sim_time.h"

/// Fixed notation with `digits` decimals, correctly rounded from the stored double
/// (ties to even), never an exponent; "nan", "inf"; "~" before a value below zero
/// and no sign on a negative zero. Locale-free.
std::string formatReal(double value, int digits);

/// Whole milliseconds, truncated toward zero, with "~" for a negative count.
std::string millisText(SimTime time);

/// "-" when below zero, the magnitude with 3 decimals, then one space.
void writeReal(SendBuffer& buffer, double value);
/// "-" when below zero, the magnitude with 1 decimal, nothing after it.
void writeAngle(SendBuffer& buffer, double value);
/// millisText of `time`, nothing after it.
void writeMillis(SendBuffer& buffer, SimTime time);

/// The longest text of the exact path: 16 integer digits, the point and 3 decimals.
inline constexpr std::size_t exactFixedRoom = 20;

/// The magnitude of `value` in fixed notation with `digits` decimals, its digits worked
/// out exactly in integers (ties to even), into `out`; returns the length, or 0 unless
/// the magnitude is below 2^53 and `digits` is 0 to 3. Safe for any bits and any `digits`.
std::size_t exactFixedText(double value, int digits, std::span<char, exactFixedRoom> out);
