// The host's list of nodes excluded from something, here from casting a light's shadows. Its
// storage comes from the host heap and is kept for reuse from one filling to the next.
#pragma once

#include <algorithm>

#include "host/host_heap.h"

class INode;

class ExclList {
 public:
  ExclList() = default;
  ExclList(const ExclList&) = delete;
  ExclList& operator=(const ExclList&) = delete;
  ~ExclList() { HostHeapFree(nodes); }

  // Keeps the first n nodes (n >= 0), or pads with null; false, with the list unchanged, when
  // the host heap cannot hold n.
  bool SetSize(int n) {
    if (!Reserve(n)) return false;
    std::fill(nodes + std::min(count, n), nodes + n, nullptr);
    count = n;
    return true;
  }
  // False, with the list unchanged, when the host heap cannot hold one more node.
  bool AddNode(INode* node) {
    if (count == capacity && !Reserve(capacity == 0 ? 8 : 2 * capacity)) return false;
    nodes[count++] = node;
    return true;
  }
  int Count() const { return count; }
  INode* operator[](int i) const { return nodes[i]; }

 private:
  bool Reserve(int n) {
    if (n <= capacity) return true;
    auto* grown = static_cast<INode**>(HostHeapAlloc(static_cast<std::size_t>(n) * sizeof(INode*)));
    if (grown == nullptr) return false;
    std::copy(nodes, nodes + count, grown);
    HostHeapFree(nodes);
    nodes = grown;
    capacity = n;
    return true;
  }

  INode** nodes = nullptr;
  int count = 0;
  int capacity = 0;
};
