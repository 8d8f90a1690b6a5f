#pragma once
// The three number forms of the client messages: reals, angles and milliseconds.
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
