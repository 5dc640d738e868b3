#pragma once
// CProgressUI: a bar between a minimum and a maximum (0..100 by default) whose
// filled part shows the fore image. Workers set the value directly.
#include <atomic>

#include "platform/toolkit/label.h"

namespace dui {

class CProgressUI : public CLabelUI {
public:
    const wchar_t* GetClass() const override;
    void* GetInterface(const CDuiString& name) override;

    bool IsHorizontal() const { return horizontal_; }
    void SetHorizontal(bool horizontal = true);
    int GetMinValue() const { return min_; }
    void SetMinValue(int value);
    int GetMaxValue() const { return max_; }
    void SetMaxValue(int value);
    int GetValue() const { return value_.load(); }
    void SetValue(int value);
    CDuiString GetForeImage() const;
    void SetForeImage(const CDuiString& image);

    void SetAttribute(const CDuiString& name, const CDuiString& value) override;
    void PaintStatusImage(CCanvas& canvas) override;

private:
    bool horizontal_ = true;
    int min_ = 0, max_ = 100;
    std::atomic<int> value_{0};
    CDuiString foreImage_;
};

}  // namespace dui
