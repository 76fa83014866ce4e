# Every 6502 program of the project, assembled into generated/resources/<name>.h.
# vorka_6502_program(<name> SOURCE ... CONFIG ... [ORIGINS ...])
