#include "GeneratorNames.h"

#include "Prng.h"

namespace GeneratorNames {

namespace {

const char* const kVerbs[] = {"Create",   "Change",  "Cancel", "Approve",  "Reject", "Print",
                              "Export",   "Import",  "Search", "Verify",   "Post",   "Reverse",
                              "Allocate", "Release", "Hold",   "Split",    "Merge",  "Copy",
                              "Close",    "Reopen",  "Price",  "Invoice",  "Ship",   "Return",
                              "Credit",   "Archive", "Assign", "Schedule", "Review", "Validate"};
const char* const kObjects[] = {
    "Order",      "Order Line",    "Customer",  "Invoice",     "Credit Note",    "Shipment",
    "Price List", "Promotion",     "Backorder", "Quote",       "Contract",       "Return",
    "Payment",    "Delivery Note", "Pick List", "Supplier",    "Purchase Order", "Stock Item",
    "Tax Rate",   "Discount",      "Sales Rep", "Territory",   "Carrier",        "Warehouse",
    "Catalogue",  "Bundle",        "Rebate",    "Statement",   "Dunning Letter", "Credit Limit",
    "Address",    "Contact",       "Web Order", "EDI Message", "Gift Voucher",   "Subscription"};
const char* const kScreens[] = {"Order Screen",   "Customer Search", "Price Maintenance",
                                "Warehouse Menu", "Invoice Queue",   "Returns Desk",
                                "Credit Review",  "Supplier Portal", "Report Menu"};
const char* const kQualifiers[] = {"domestic",   "export",      "credit hold", "new",
                                   "dormant",    "key account", "boundary",    "invalid",
                                   "maximum",    "minimum",     "tax exempt",  "foreign currency",
                                   "discounted", "backordered", "cancelled",   "bulk"};
const char* const kCycleThemes[] = {"Nightly Smoke",      "Weekly Regression", "Release Sign-off",
                                    "Pricing Regression", "Month End Close",   "Credit Control",
                                    "Warehouse Flow",     "Returns Flow",      "Customer Master",
                                    "Invoice Run",        "EDI Inbound",       "EDI Outbound",
                                    "Promotions",         "Tax Changes",       "Year End"};
const char* const kScheduleThemes[] = {
    "Nightly Run", "Weekend Regression", "Release Candidate", "Hotfix Check",
    "Month End",   "Quarter End",        "Pre-Deploy Smoke",  "Overnight Batch"};
const char* const kKeywords[] = {
    "Regression",  "Smoke",        "Pricing",       "Credit",         "Shipping",
    "Customer",    "Month End",    "Returns",       "Inventory",      "Tax",
    "EDI",         "Invoicing",    "Promotions",    "Warehouse",      "Backorder",
    "Export",      "Import",       "Security",      "Audit",          "Performance",
    "Year End",    "Currency",     "Discount",      "Catalogue",      "Web Shop",
    "Call Centre", "Mobile",       "Accessibility", "Reporting",      "Batch",
    "Priority 1",  "Priority 2",   "Priority 3",    "Data Migration", "Upgrade",
    "Hotfix",      "Manual Check", "Flaky",         "Slow",           "Customer Reported",
    "Legal",       "Localisation", "Printing",      "Interfaces",     "Archiving",
    "Permissions", "Setup",        "Cleanup",       "Happy Path",     "Edge Case"};
const char* const kLayoutNouns[] = {"Customer",   "Order Header", "Order Line",  "Product",
                                    "Price List", "Invoice",      "Credit Note", "Shipment",
                                    "Carrier",    "Warehouse",    "Supplier",    "Purchase Order",
                                    "Promotion",  "Tax Code",     "Currency",    "Sales Rep",
                                    "Territory",  "Return",       "Payment",     "Contract"};
const char* const kRecordSetKinds[] = {"Domestic",   "Export",      "Credit Hold",   "New",
                                       "Dormant",    "VIP",         "Boundary",      "Invalid",
                                       "Max Length", "Min Values",  "Special Chars", "Tax Exempt",
                                       "Foreign FX", "Discounted",  "Backordered",   "Cancelled",
                                       "Bulk",       "Single Item", "Baseline",      "Month End"};
const char* const kAreas[] = {"Orders",    "Pricing",   "Credit",     "Shipping",   "Invoicing",
                              "Returns",   "Customers", "Suppliers",  "Stock",      "Tax",
                              "Reporting", "Security",  "Interfaces", "Promotions", "Payments"};
const char* const kRules[] = {"totals are recalculated after every change",
                              "the user is warned before data is lost",
                              "every change is written to the audit trail",
                              "amounts are rounded to the currency's decimals",
                              "a supervisor must approve values above the limit",
                              "documents print with the customer's language",
                              "lists can be sorted and filtered by every column",
                              "the status changes only in the documented order",
                              "duplicates are refused with a clear message",
                              "exports reach the warehouse within one hour",
                              "discounts never make a price negative",
                              "cancelled documents stay readable",
                              "dates before the period start are refused",
                              "the screen answers within two seconds",
                              "accented names (Zo\u00eb, M\u00fcller) are stored unchanged"};
const char* const kFirstNames[] = {
    "Anna",  "Ben",   "Chloe", "David", "Emma",   "Farid",    "Grace", "Hugo",   "Ines",   "Jonas",
    "Keiko", "Liam",  "Maya",  "Noah",  "Olga",   "Pedro",    "Quinn", "Rosa",   "Sven",   "Tara",
    "Umar",  "Vera",  "Wei",   "Xenia", "Yusuf",  "Zo\u00eb", "Amir",  "Bianca", "Carlos", "Dana",
    "Elif",  "Felix", "Greta", "Hamid", "Ingrid", "Jamal",    "Kira",  "Lars",   "Mei",    "Nadia"};
const char* const kLastNames[] = {
    "Smith",   "Garcia",  "Kumar",    "Nguyen",   "Okafor",  "M\u00fcller", "O'Brien",   "Rossi",
    "Novak",   "Silva",   "Kowalski", "Jensen",   "Haddad",  "Tanaka",      "Andersson", "Dubois",
    "Fischer", "Popescu", "Yilmaz",   "Larsen",   "Murphy",  "Costa",       "Schmidt",   "Ivanova",
    "Chen",    "Patel",   "Moreau",   "Berg",     "Walsh",   "Romero",      "Lindqvist", "Kim",
    "Horvat",  "Baker",   "Sato",     "Nieminen", "Alvarez", "Fontaine",    "Weber",     "Ortiz"};
const char* const kFields[] = {
    "Customer Number", "Order Date",  "Item Number",   "Quantity",       "Unit Price",
    "Ship Via",        "Customer PO", "Credit Limit",  "Warehouse",      "Carrier",
    "Invoice Number",  "Tax Code",    "Discount %",    "Promotion Code", "Contact Name",
    "Phone",           "Postcode",    "Delivery Date", "Reason Code",    "Comment"};
const char* const kButtons[] = {"OK", "Save", "Apply", "Next", "Search", "Post", "Close", "Print"};
const char* const kSampleValues[] = {
    "C-10045",  "2026-03-02", "ITM-2040",     "12",
    "14.95",    "Courier",    "PO-88123",     "5000.00",
    "North",    "DHL",        "INV-40211",    "VAT20",
    "7.5",      "SPRING26",   "K. Lindqvist", "+44 20 7946 0018",
    "SW1A 1AA", "2026-03-09", "R07",          "Caf\u00e9 order, leave at the back door"};

QString s(const char* text)
{
    return QString::fromUtf8(text);
}
QString lower(const char* text)
{
    return QString::fromUtf8(text).toLower();
}
QString number(int n, int width)
{
    return QString::number(n).rightJustified(width, QLatin1Char('0'));
}

} // namespace

QString processName(Prng& rng, int n)
{
    return s(rng.pick(kVerbs)) + QLatin1Char(' ') + s(rng.pick(kObjects)) + QLatin1Char(' ') +
           number(n, 6);
}

QString stateProcessName(Prng& rng, int n)
{
    return QStringLiteral("Open ") + s(rng.pick(kScreens)) + QLatin1Char(' ') + number(n, 6);
}

QString processDescription(Prng& rng)
{
    return QStringLiteral("%1 %2 with %3 test data and check the result")
        .arg(s(rng.pick(kVerbs)), lower(rng.pick(kObjects)), s(rng.pick(kQualifiers)));
}

QString cycleName(Prng& rng, int n)
{
    return s(rng.pick(kCycleThemes)) + QLatin1Char(' ') + number(n, 5);
}

QString cycleDescription(Prng& rng)
{
    return QStringLiteral("%1 of the %2 processes, %3 data")
        .arg(s(rng.pick(kCycleThemes)), lower(rng.pick(kObjects)), s(rng.pick(kQualifiers)));
}

QString scheduleName(Prng& rng, int n)
{
    return s(rng.pick(kScheduleThemes)) + QLatin1Char(' ') + number(n, 4);
}

QString scheduleDescription(Prng& rng, int cycles)
{
    return QStringLiteral("%1: %2 cycles on the %3 test environment")
        .arg(s(rng.pick(kScheduleThemes)))
        .arg(cycles)
        .arg(rng.chance(0.5) ? QStringLiteral("system") : QStringLiteral("integration"));
}

QString keywordName(int n)
{
    constexpr int base = int(std::size(kKeywords));
    return n < base ? s(kKeywords[n])
                    : s(kKeywords[n % base]) + QLatin1Char(' ') + QString::number(n / base + 1);
}

QString layoutName(int n)
{
    constexpr int nouns = int(std::size(kLayoutNouns));
    return s(kLayoutNouns[n % nouns]) + QLatin1Char(' ') + number(n / nouns + 1, 2);
}

QString recordSetName(const QString& layout, int n)
{
    return s(kRecordSetKinds[n % int(std::size(kRecordSetKinds))]) + QLatin1Char(' ') + layout;
}

QString requirementName(const char* prefix, int n)
{
    return s(prefix) + number(n, 5);
}

QString requirementDescription(Prng& rng)
{
    return s(rng.pick(kAreas)) + QStringLiteral(": ") + s(rng.pick(kRules));
}

QString firstName(Prng& rng)
{
    return s(rng.pick(kFirstNames));
}
QString lastName(Prng& rng)
{
    return s(rng.pick(kLastNames));
}

Step step(Prng& rng)
{
    switch (rng.below(6)) {
    case 0:
        return {2, QStringLiteral("Click ") + s(rng.pick(kButtons)), QString()};
    case 1: {
        const QString field = s(rng.pick(kFields));
        return {5, QStringLiteral("Verify ") + field, s(rng.pick(kSampleValues))};
    }
    case 2:
        return {3, QStringLiteral("Select ") + s(rng.pick(kFields)), s(rng.pick(kSampleValues))};
    default:
        return {1, QStringLiteral("Enter ") + s(rng.pick(kFields)), s(rng.pick(kSampleValues))};
    }
}

} // namespace GeneratorNames
