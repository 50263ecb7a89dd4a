// The validator that turns the control characters of a one-line edit into blanks.

#include "platform/single_line.h"

#include <QLineEdit>
#include <QValidator>

namespace platform {
namespace {

class SingleLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar& c : input)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = QLatin1Char(' ');
        return Acceptable;
    }
};

}  // namespace

// The edit is the validator's parent and deletes it.
void MakeSingleLine(QLineEdit* edit) { edit->setValidator(new SingleLineValidator(edit)); }

}  // namespace platform
