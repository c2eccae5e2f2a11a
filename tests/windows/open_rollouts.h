// A new shadow type of the Windows module and its parameter dialog in a command panel on the
// display: the two rollouts as a person meets them.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "host/host_interface.h"
#include "host/param_map.h"
#include "host/shadow_bases.h"
#include "shadowgen/area_shadow_params.h"
#include "tests/windows/windows_module.h"

// A new shadow type and the command panel on the display; the dialog opens when the test asks.
class RolloutsOnDisplay : public testing::Test {
 protected:
  static void SetUpTestSuite() { module = new WindowsModule; }
  static void TearDownTestSuite() {
    delete module;
    module = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(module->Handle(), nullptr) << "error " << GetLastError();
    shadowType = module->FirstClass()->CreateShadowType(0);
    ASSERT_NE(shadowType, nullptr);
    ShowWindow(ip.GetCommandPanel(), SW_SHOW);
  }
  void TearDown() override {
    CloseDialog();
    if (shadowType != nullptr) shadowType->DeleteThis();
  }

  void OpenDialog() {
    dialog = shadowType->CreateParamDialog(&ip);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(ip.RolloutCount(), 2);
  }
  void CloseDialog() {
    if (dialog != nullptr) dialog->DeleteThis();
    dialog = nullptr;
  }

  HWND MainRollout() const { return ip.RolloutMap(0)->GetHWnd(); }
  HWND OptimizationRollout() const { return ip.RolloutMap(1)->GetHWnd(); }
  IParamBlock2* MainBlock() const { return shadowType->ParamBlockById(kAreaShadowParamsBlock); }
  IParamBlock2* OptimizationBlock() const {
    return shadowType->ParamBlockById(kOptimizationParamsBlock);
  }

  static inline WindowsModule* module = nullptr;
  Interface ip;
  ShadowType* shadowType = nullptr;
  ShadowParamDlg* dialog = nullptr;
};

// The dialog open and drawn.
class OpenRollouts : public RolloutsOnDisplay {
 protected:
  void SetUp() override {
    RolloutsOnDisplay::SetUp();
    if (HasFatalFailure()) return;
    OpenDialog();
    UpdateWindow(ip.GetCommandPanel());
  }
};
