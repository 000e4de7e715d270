"""A command line as an option table describes it (render_options.txt tells the form): the table read
with the library's settings, the arguments read against it, the rules between options, and the help. It
reads and words everything as tarnel-render's own reader does (tools/options/), so that python3 -m tarnel
takes the same options with the same lines."""

from __future__ import annotations

import math
from dataclasses import dataclass, field
from typing import Optional, Sequence

from . import _capi

# Where an option's help begins, and the most its name may take to have the help beside it.
HELP_WIDTH = 100
_HELP_COLUMN = 20
_OPTION_INDENT = 2
# Digits that no range reaches, read as out of range.
_MOST_DIGITS = 9

SWITCH, TEXT, COUNT, TIME, CHOICE = "switch", "text", "count", "time", "choice"


@dataclass
class OptionSpec:
    names: list[str]
    value_name: str = ""
    kind: str = SWITCH
    low: int = 0
    high: int = 0
    low_refused: bool = False
    choices: list[str] = field(default_factory=list)
    first_choice: int = 0
    target: str = ""
    setting: int = -1  # the index of the library setting it sets, or -1
    switch_value: int = 1
    setting_offset: int = 0
    help: str = ""

    @property
    def name(self) -> str:
        """The name messages and rules use: the first long one."""
        return next((name for name in self.names if name.startswith("--")), self.names[0])


@dataclass
class Rule:
    option: str
    other: str
    needs: bool


@dataclass
class OptionTable:
    usage: str = ""
    options: list[OptionSpec] = field(default_factory=list)
    rules: list[Rule] = field(default_factory=list)
    help: list[tuple[str, int]] = field(default_factory=list)  # (text, -1) or ("", option index)
    fault: str = ""

    def find(self, name: str) -> Optional[OptionSpec]:
        return next((spec for spec in self.options if name in spec.names), None)


def _split(text: str) -> list[str]:
    return [part.strip(" ") for part in text.split("|")]


def _words(text: str) -> list[str]:
    return [word for word in text.split(" ") if word]


def _integer(text: str) -> Optional[int]:
    try:
        return int(text)
    except ValueError:
        return None


def _read_range(text: str, spec: OptionSpec) -> bool:
    low, dots, high = text.partition("..")
    spec.low_refused = low.endswith("<")
    low_value, high_value = _integer(low[:-1] if spec.low_refused else low), _integer(high)
    if not dots or low_value is None or high_value is None or low_value > high_value:
        return False
    spec.low, spec.high = low_value, high_value
    return True


def _add_range_to_help(spec: OptionSpec, setting: Optional[_capi.SettingInfo]) -> None:
    range_text = ""
    if spec.kind in (COUNT, TIME):
        unit = " seconds" if spec.kind == TIME else ""
        range_text = (f"above {spec.low}, at most {spec.high}{unit}" if spec.low_refused
                      else f"{spec.low} to {spec.high}{unit}")
        if setting is not None:
            range_text += f", default {setting.default_value + spec.setting_offset}"
    elif spec.kind == CHOICE and setting is not None:
        index = setting.default_value - spec.first_choice
        if 0 <= index < len(spec.choices):
            range_text = f"default {spec.choices[index]}"
    if range_text:
        spec.help += (" " if spec.help else "") + f"({range_text})"


class _TableReader:
    def __init__(self) -> None:
        self.settings = _capi.setting_infos()
        self.table = OptionTable()

    def read(self, text: str) -> OptionTable:
        table = self.table
        mark = None
        for number, line in enumerate(text.split("\n"), 1):
            line = line.rstrip("\r")
            if not line.strip(" ") or line.startswith("#"):
                continue
            fields = _split(line)
            what, rest = fields[0], fields[1] if len(fields) > 1 else ""
            if what == "usage":
                table.usage = rest
            elif what == "text":
                table.help.append((rest, -1))
            elif what == "rule":
                self._read_rule(rest)
            elif what == "settings":
                mark = len(table.help)
            elif len(fields) == 6:
                self._read_option(fields)
            else:
                table.fault = "not a row of the table"
            if table.fault:
                table.fault = f"line {number}: {table.fault}"
                return table
        self._add_unnamed_settings(mark)
        return table

    def _read_rule(self, text: str) -> None:
        words = _words(text)
        if (len(words) != 3 or words[1] not in ("needs", "excludes") or not self.table.find(words[0])
                or not self.table.find(words[2])):
            self.table.fault = "a rule is OPTION needs OTHER or OPTION excludes OTHER"
            return
        self.table.rules.append(Rule(words[0], words[2], words[1] == "needs"))

    def _read_option(self, fields: list[str]) -> None:
        spec = OptionSpec(names=_words(fields[0]), value_name=fields[1], target=fields[4], help=fields[5])
        kind, range_text = fields[2], fields[3]
        setting = None
        if kind in (SWITCH, TEXT):
            spec.kind = kind
        elif kind in (COUNT, TIME):
            spec.kind = kind
            if not _read_range(range_text, spec):
                self.table.fault = "a range is LOW..HIGH or LOW<..HIGH"
        elif kind == CHOICE:
            spec.kind, spec.choices = CHOICE, _words(range_text)
        elif kind == "setting":
            setting = self._take_setting(range_text, spec)
        else:
            self.table.fault = f"no kind '{kind}'"
        if not spec.names:
            self.table.fault = "an option without a name"
        if not self.table.fault:
            self._finish(spec, setting)

    def _take_setting(self, range_text: str, spec: OptionSpec) -> Optional[_capi.SettingInfo]:
        name, plus, offset = spec.target.partition("+")
        if plus and _integer(offset) is None:
            self.table.fault = "a setting's offset is +NUMBER"
            return None
        spec.target, spec.setting_offset = name, int(offset) if plus else 0
        found = next((i for i, s in enumerate(self.settings) if s.name.decode() == name), None)
        if found is None:
            self.table.fault = f"the library has no setting '{name}'"
            return None
        spec.setting = found
        setting = self.settings[found]
        if len(range_text) > 1 and range_text[0] == "=" and _integer(range_text[1:]) is not None:
            spec.kind, spec.switch_value = SWITCH, int(range_text[1:])
        elif ".." in range_text:
            spec.kind = COUNT
            if not _read_range(range_text, spec):
                self.table.fault = "a range is LOW..HIGH or LOW<..HIGH"
        elif range_text or setting.kind == _capi.SETTING_CHOICE:
            spec.kind = CHOICE
            if range_text:
                spec.choices, spec.first_choice = _words(range_text), 0
            else:
                spec.first_choice = setting.minimum
                spec.choices = [setting.value_names[v - setting.minimum].decode()
                                for v in range(setting.minimum, setting.maximum + 1)]
        elif setting.kind == _capi.SETTING_FLAG:
            spec.kind = SWITCH
        else:
            spec.kind = COUNT
            spec.low, spec.high = setting.minimum + spec.setting_offset, setting.maximum + spec.setting_offset
        if not spec.help:
            spec.help = setting.help.decode()
        return setting

    def _finish(self, spec: OptionSpec, setting: Optional[_capi.SettingInfo]) -> None:
        if spec.kind == CHOICE and not spec.value_name:
            spec.value_name = "|".join(spec.choices)
        if (spec.kind == SWITCH) != (not spec.value_name):
            self.table.fault = "a switch names no value, and every other option does"
            return
        _add_range_to_help(spec, setting)
        for name in spec.names:
            if self.table.find(name) is not None:
                self.table.fault = f"two options named {name}"
        self.table.help.append(("", len(self.table.options)))
        self.table.options.append(spec)

    def _add_unnamed_settings(self, mark: Optional[int]) -> None:
        table = self.table
        moved = table.help[mark:] if mark is not None else []
        if mark is not None:
            del table.help[mark:]
        for setting in self.settings:
            name = setting.name.decode()
            if any(spec.target == name for spec in table.options):
                continue
            spec = OptionSpec(names=["--" + name.replace("_", "-")], target=name,
                              value_name="N" if setting.kind == _capi.SETTING_NUMBER else "")
            self._take_setting("", spec)
            self._finish(spec, setting)
        table.help.extend(moved)


def read_option_table(text: str) -> OptionTable:
    return _TableReader().read(text)


@dataclass
class GivenOption:
    spec: OptionSpec
    name: str
    number: float = 0
    text: str = ""


@dataclass
class CommandLine:
    given: list[GivenOption] = field(default_factory=list)
    operands: list[str] = field(default_factory=list)
    error: str = ""


def _digits(text: str) -> bool:
    return bool(text) and all("0" <= c <= "9" for c in text)


def _read_time(text: str) -> Optional[float]:
    """Seconds (90, 2.5), M:SS or H:MM:SS, each with a fraction or not; None for any other form."""
    whole, point, fraction = text.partition(".")
    if point and not _digits(fraction):
        return None
    total, parts, at = 0, 0, 0
    while at <= len(whole):
        end = whole.find(":", at)
        end = len(whole) if end < 0 else end
        part = whole[at:end]
        if not _digits(part) or parts == 3:
            return None
        if (len(part) > _MOST_DIGITS) if parts == 0 else (len(part) != 2 or part >= "60"):
            return None
        total = total * 60 + int(part)
        at, parts = end + 1, parts + 1
    return float(total) + (float("0." + fraction) if fraction else 0.0)


def _read_count(text: str) -> Optional[float]:
    if not _digits(text):
        return None
    return math.inf if len(text) > _MOST_DIGITS else float(int(text))


def _choice_list(names: list[str]) -> str:
    return "".join(("" if i == 0 else " or " if i + 1 == len(names) else ", ") + name
                   for i, name in enumerate(names))


def _takes(spec: OptionSpec) -> str:
    span = (f"above {spec.low} and at most {spec.high}" if spec.low_refused else f"from {spec.low} to {spec.high}")
    if spec.kind == COUNT:
        return f"a whole number {span}"
    if spec.kind == TIME:
        return f"a time {span} seconds, as 90, 1:30 or 1:02:03"
    return _choice_list(spec.choices)


def _in_range(spec: OptionSpec, value: float) -> bool:
    return spec.low <= value <= spec.high and not (spec.low_refused and value == spec.low)


def _read_value(spec: OptionSpec, value: str, option: GivenOption) -> bool:
    if spec.kind == TEXT:
        option.text = value
        return bool(value)
    if spec.kind in (COUNT, TIME):
        number = (_read_count if spec.kind == COUNT else _read_time)(value)
        if number is None:
            return False
        option.number = number
        return _in_range(spec, number)
    if value in spec.choices:
        option.number = spec.first_choice + spec.choices.index(value)
        return True
    return False


def read_command_line(table: OptionTable, arguments: Sequence[str]) -> CommandLine:
    """Options take their value after "=" (long ones) or as the next argument; "--" ends them."""
    line = CommandLine()
    ended = False
    index = 0
    while index < len(arguments) and not line.error:
        argument = arguments[index]
        index += 1
        if ended or len(argument) < 2 or argument[0] != "-":
            line.operands.append(argument)
            continue
        if argument == "--":
            ended = True
            continue
        name, value = argument, ""
        has_value = argument.startswith("--") and "=" in argument
        if has_value:
            name, _, value = argument.partition("=")
        spec = table.find(name)
        if spec is None:
            line.error = f"unknown option '{argument}'"
            continue
        option = GivenOption(spec, name, spec.switch_value)
        if spec.kind == SWITCH:
            if has_value:
                line.error = f"option '{name}' takes no value"
        elif not has_value and index >= len(arguments):
            line.error = f"option '{name}' needs a value"
        else:
            if not has_value:
                value = arguments[index]
                index += 1
            if spec.kind == TEXT and not value:
                line.error = f"option '{name}' needs a value"
            elif not _read_value(spec, value, option):
                line.error = f"{name} takes {_takes(spec)} ('{value}')"
        if not line.error:
            line.given.append(option)
    return line


def given(options: list[GivenOption], target: str) -> bool:
    return any(option.spec.target == target for option in options)


def broken_rule(table: OptionTable, options: list[GivenOption]) -> str:
    """The first of the table's rules that the options given break, or ""."""
    for rule in table.rules:
        option, other = table.find(rule.option), table.find(rule.other)
        assert option is not None and other is not None
        if not given(options, option.target):
            continue
        if rule.needs and not given(options, other.target):
            return f"{option.name} goes with {other.name}"
        if not rule.needs and given(options, other.target):
            return f"{option.name} does not go with {other.name}"
    return ""


def _wrapped(text: str, width: int) -> list[str]:
    lines = [""]
    for word in _words(text):
        if not lines[-1]:
            lines[-1] = word
        elif len(lines[-1]) + 1 + len(word) <= width:
            lines[-1] += " " + word
        else:
            lines.append(word)
    return lines


def _option_help(spec: OptionSpec) -> str:
    shown = " " * _OPTION_INDENT + ", ".join(spec.names) + (" " + spec.value_name if spec.value_name else "")
    text = ""
    if len(shown) + 2 > _HELP_COLUMN:
        text, shown = shown + "\n", ""
    for line in _wrapped(spec.help, HELP_WIDTH - _HELP_COLUMN):
        text += shown.ljust(_HELP_COLUMN)[:_HELP_COLUMN] + line + "\n"
        shown = ""
    return text


def usage_line(table: OptionTable, program: str) -> str:
    return f"Usage: {program} {table.usage}"


def help_text(table: OptionTable, program: str) -> str:
    """The usage line, an empty line and the table's help, wrapped to HELP_WIDTH columns."""
    text = usage_line(table, program) + "\n\n"
    for line, option in table.help:
        if option >= 0:
            text += _option_help(table.options[option])
        else:
            text += "".join(wrapped + "\n" for wrapped in _wrapped(line, HELP_WIDTH))
    return text
