#pragma once
// Web channels. WebChannel opens a typed address as it stands; WebCustom fills
// the "%1" of a URL template with the keyword, encoded in the channel's character
// set; the built-in engines are WebCustom with a template of their own.

#include <string>
#include <vector>

#include "platform/win32/types.h"
#include "query/channel.h"

class WebChannel : public CChannel {
public:
    std::wstring GetClass() const override { return L"WebChannel"; }
    // A copy of the borrowed URL text.
    virtual std::wstring GetUrl() const;
    virtual void SetUrl(std::wstring url);
    // Fills the URL with keyword (none: nothing to fill) and opens it in the
    // application's default browser on a worker thread.
    virtual void Search(CApp* app, const wchar_t* keyword);
    virtual void SetCharset(const std::wstring& charset);
    virtual std::wstring GetCharset() const;
    virtual void AddFilter(KeywordFilter filter);

    // The address that a plain WebChannel opens; the caller keeps it valid until
    // Search has returned.
    void BorrowUrl(const wchar_t* url) { borrowedUrl_ = url; }

    // The finished address Search hands to the browser for keyword.
    std::wstring BuildSearchUrl(const wchar_t* keyword) const;

    // The browser worker: reads "browser" and "url" of its thread and opens the
    // address. Its exit code is the shell's answer.
    static win::DWORD OpenInBrowserThread(void* param);

protected:
    // Whether GetUrl is a template whose "%1" takes the keyword. A typed address
    // is not: its "%" escapes (such as "%10") must reach the browser unchanged.
    virtual bool IsTemplate() const { return false; }

private:
    const wchar_t* borrowedUrl_ = nullptr;
    std::vector<KeywordFilter> filters_;
};

class WebCustom : public WebChannel {
public:
    std::wstring GetClass() const override { return L"WebCustom"; }
    std::wstring GetUrl() const override { return template_; }
    void SetUrl(std::wstring url) override { template_ = std::move(url); }
    // Stored lower-cased.
    void SetCharset(const std::wstring& charset) override;
    // The stored name, "utf8" when none was set.
    std::wstring GetCharset() const override;

protected:
    bool IsTemplate() const override { return true; }
    const std::wstring& StoredTemplate() const { return template_; }

private:
    std::wstring template_;
    std::wstring charset_;
};

// The keyword as it goes into a template: full-width forms made half-width,
// converted to the charset ("unicode": the C run time's code page; "utf8" or
// "utf-8": UTF-8; "gb2312" or "gbk": the ANSI code page; any other name: dropped),
// URL-encoded, then changed by each filter in turn.
std::wstring EncodeKeyword(const std::wstring& keyword, const std::wstring& charset,
                           const std::vector<KeywordFilter>& filters);

// Registers the web channel classes and AppChannel with the class-name factory.
void RegisterQueryClasses();
