#include "sched/event_queue.h"

#include <utility>

struct EventQueue::Node {
  explicit Node(QueueEntry&& first) : entry(std::move(first)) {}
  QueueEntry entry;
  std::unique_ptr<Node> left;
  std::unique_ptr<Node> right;
};

namespace {

using NodePtr = std::unique_ptr<EventQueue::Node>;

// The old left subtree always becomes the new right one; the entry that loses
// the node (the resident one on a tie) goes on down the old right subtree.
void insertInto(NodePtr& tree, QueueEntry entry) {
  NodePtr* at = &tree;
  while (*at) {
    EventQueue::Node& node = **at;
    if (entry.time <= node.entry.time) std::swap(entry, node.entry);
    std::swap(node.left, node.right);
    at = &node.left;
  }
  *at = std::make_unique<EventQueue::Node>(std::move(entry));
}

// Takes out the last node of the left spine, swapping the children of every node above it.
QueueEntry removeLeftmost(NodePtr& tree) {
  NodePtr* at = &tree;
  while ((*at)->left) {
    std::swap((*at)->left, (*at)->right);
    at = &(*at)->right;
  }
  QueueEntry entry = std::move((*at)->entry);
  at->reset();
  return entry;
}

// Moves the node's entry down: it stays above a child of equal time, and of two
// children with equal times the left one moves up.
void siftDown(EventQueue::Node* node) {
  while (node->left) {
    EventQueue::Node* a = node->left.get();
    EventQueue::Node* b = node->right.get();
    SimTime w = node->entry.time;
    if (!b) {
      if (w > a->entry.time) std::swap(node->entry, a->entry);
      return;
    }
    if (w <= a->entry.time && w <= b->entry.time) return;
    EventQueue::Node* up = a->entry.time <= b->entry.time ? a : b;
    std::swap(node->entry, up->entry);
    node = up;
  }
}

}  // namespace

EventQueue::EventQueue() = default;
EventQueue::EventQueue(EventQueue&&) noexcept = default;
EventQueue& EventQueue::operator=(EventQueue&&) noexcept = default;
EventQueue::~EventQueue() = default;

const QueueEntry& EventQueue::firstEntry() const { return root_->entry; }

void EventQueue::insertEvent(QueueEntry entry) { insertInto(root_, std::move(entry)); }

QueueEntry EventQueue::removeMinEvent() {
  QueueEntry first = std::move(root_->entry);
  if (!root_->left) {
    root_.reset();
    return first;
  }
  root_->entry = removeLeftmost(root_->left);
  // The old right subtree goes to the left, the rest of the old left to the right.
  std::swap(root_->left, root_->right);
  siftDown(root_.get());
  return first;
}

void EventQueue::clearEvents() { root_.reset(); }
