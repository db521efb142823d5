create or replace package body "My ""Pkg" is
end;