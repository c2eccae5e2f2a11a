// The host's list of nodes excluded from something, here from casting a light's shadows.
#pragma once

#include <vector>

class INode;

class ExclList {
 public:
  // Keeps the first n nodes (or pads with null); the storage is kept for reuse.
  void SetSize(int n) { nodes.resize(n); }
  void AddNode(INode* node) { nodes.push_back(node); }
  int Count() const { return static_cast<int>(nodes.size()); }
  INode* operator[](int i) const { return nodes[i]; }

 private:
  std::vector<INode*> nodes;
};
