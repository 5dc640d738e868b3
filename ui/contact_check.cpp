#include "ui/contact_check.h"

#include <boost/regex.hpp>

bool IsValidContact(const std::wstring& contact) {
    // ASCII classes only: \d would also take full-width and other scripts' digits.
    static const boost::wregex patterns[] = {
        boost::wregex(LR"(^1[35872][0-9]{9}$)"),
        boost::wregex(LR"(^[A-Za-z0-9]+([-_.][A-Za-z0-9]+)*@([A-Za-z0-9]+[-.])+[A-Za-z0-9]{2,7}$)"),
        boost::wregex(LR"(^[0-9]{5,10}$)"),
    };
    for (const boost::wregex& p : patterns)
        if (boost::regex_match(contact, p)) return true;
    return false;
}
