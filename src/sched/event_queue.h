#pragma once
// The one time-ordered queue of the game: a min-heap kept as a Braun tree. Its
// exact insertion and removal rules fix the order of entries with equal times,
// which the client can observe, so no other heap will do.
#include <memory>

#include "platform/sim_time.h"
#include "sched/events.h"

struct QueueEntry {
  SimTime time = 0;
  Event event;
};

class EventQueue {
 public:
  EventQueue();
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;
  EventQueue(EventQueue&&) noexcept;
  EventQueue& operator=(EventQueue&&) noexcept;
  ~EventQueue();

  bool isEmpty() const { return root_ == nullptr; }
  /// The entry removeMinEvent returns next; requires a non-empty queue.
  const QueueEntry& firstEntry() const;
  /// On equal times the new entry goes above the resident one.
  void insertEvent(QueueEntry entry);
  /// Takes out the first entry; requires a non-empty queue.
  QueueEntry removeMinEvent();
  void clearEvents();

  struct Node;

 private:
  std::unique_ptr<Node> root_;
};
