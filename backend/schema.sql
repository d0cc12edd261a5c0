-- Tenvaro's relations on the hosted backend: profiles, workspaces with their
-- members, the overview the application reads and the procedures it calls.
-- Every row is guarded by row-level rules against auth.uid(); the procedures
-- that must see other users' rows run as their owner and check the caller
-- themselves.

create extension if not exists pgcrypto;


create table public.profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  display_name text,
  created_at timestamptz not null default now()
);

create table public.workspaces (
  id uuid primary key default gen_random_uuid(),
  name text not null check (length(btrim(name)) between 1 and 120),
  kind text not null check (kind in ('club', 'personal')),
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);

create table public.workspace_members (
  workspace_id uuid not null references public.workspaces (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  role text not null check (role in ('owner', 'admin', 'trainer', 'technician', 'viewer')),
  created_at timestamptz not null default now(),
  primary key (workspace_id, user_id)
);

-- A new account gets its profile and its personal workspace.
create function public.handle_new_user() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  personal uuid;
begin
  insert into public.profiles (id, display_name)
  values (new.id, nullif(btrim(coalesce(new.raw_user_meta_data ->> 'display_name',
                                         new.raw_user_meta_data ->> 'full_name', '')), ''));
  insert into public.workspaces (name, kind, created_by) values ('Tenvaro Konto', 'personal', new.id)
  returning id into personal;
  insert into public.workspace_members (workspace_id, user_id, role) values (personal, new.id, 'owner');
  return new;
end $$;

create trigger on_auth_user_created after insert on auth.users
  for each row execute function public.handle_new_user();

-- Whether the caller belongs to a workspace, for the rules below. It reads the
-- member table as its owner, so the rule on that table does not recurse.
create function public.is_workspace_member(target uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (select 1 from public.workspace_members
                 where workspace_id = target and user_id = auth.uid());
$$;

alter table public.profiles enable row level security;
alter table public.workspaces enable row level security;
alter table public.workspace_members enable row level security;

create policy profiles_own_select on public.profiles for select to authenticated using (id = auth.uid());
create policy profiles_own_update on public.profiles for update to authenticated
  using (id = auth.uid()) with check (id = auth.uid());
create policy workspaces_member_select on public.workspaces for select to authenticated
  using (public.is_workspace_member(id));
create policy members_own_select on public.workspace_members for select to authenticated
  using (user_id = auth.uid());

grant usage on schema public to authenticated, anon;
grant select, update (display_name) on public.profiles to authenticated;
grant select on public.workspaces, public.workspace_members to authenticated;

-- The user's workspaces with their role; read under the caller's rules.
create view public.account_workspace_overview with (security_invoker = true) as
  select m.workspace_id, m.user_id, w.kind, w.name, m.role
  from public.workspace_members m join public.workspaces w on w.id = m.workspace_id;
grant select on public.account_workspace_overview to authenticated;

-- Every member of every club the caller belongs to.
create function public.account_club_member_overview()
returns table (workspace_id uuid, user_id uuid, email text, display_name text, role text)
language sql stable security definer set search_path = public, pg_temp as $$
  select m.workspace_id, m.user_id, u.email::text, p.display_name, m.role
  from public.workspace_members m
  join public.workspaces w on w.id = m.workspace_id and w.kind = 'club'
  join auth.users u on u.id = m.user_id
  left join public.profiles p on p.id = m.user_id
  where public.is_workspace_member(m.workspace_id)
  order by m.workspace_id, m.created_at;
$$;

create function public.create_club_workspace(workspace_name text) returns uuid
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  caller uuid := auth.uid();
  created uuid;
begin
  if caller is null then raise exception 'not_authenticated' using errcode = '42501'; end if;
  insert into public.workspaces (name, kind, created_by) values (btrim(workspace_name), 'club', caller)
  returning id into created;
  insert into public.workspace_members (workspace_id, user_id, role) values (created, caller, 'owner');
  return created;
end $$;

-- Gives an existing, confirmed account access to a club. Failures carry one
-- code in their text, which the application turns into words.
create function public.add_club_member(target_workspace_id uuid, member_email text, member_role text)
returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  caller uuid := auth.uid();
  caller_role text;
  target auth.users%rowtype;
  clean_email text := lower(btrim(coalesce(member_email, '')));
begin
  if clean_email !~ '^[^@\s]+@[^@\s]+\.[^@\s]+$' then
    raise exception 'club_member_email_invalid' using errcode = 'P0001';
  end if;
  select m.role into caller_role from public.workspace_members m
    join public.workspaces w on w.id = m.workspace_id and w.kind = 'club'
    where m.workspace_id = target_workspace_id and m.user_id = caller;
  if caller_role is null or caller_role not in ('owner', 'admin') then
    raise exception 'club_member_forbidden' using errcode = 'P0001';
  end if;
  if member_role not in ('admin', 'trainer', 'technician', 'viewer') then
    raise exception 'club_member_role_invalid' using errcode = 'P0001';
  end if;
  if member_role = 'admin' and caller_role <> 'owner' then
    raise exception 'club_member_admin_forbidden' using errcode = 'P0001';
  end if;
  select * into target from auth.users where lower(email) = clean_email;
  if not found then
    raise exception 'club_member_account_not_found' using errcode = 'P0001';
  end if;
  if target.email_confirmed_at is null then
    raise exception 'club_member_email_not_confirmed' using errcode = 'P0001';
  end if;
  if exists (select 1 from public.workspace_members
             where workspace_id = target_workspace_id and user_id = target.id) then
    raise exception 'club_member_already_member' using errcode = 'P0001';
  end if;
  if member_role = 'admin' and (select count(*) from public.workspace_members
                                where workspace_id = target_workspace_id and role = 'admin') >= 2 then
    raise exception 'club_member_admin_limit' using errcode = 'P0001';
  end if;
  insert into public.workspace_members (workspace_id, user_id, role)
  values (target_workspace_id, target.id, member_role);
end $$;

revoke execute on all functions in schema public from public;
grant execute on function public.account_club_member_overview(),
  public.create_club_workspace(text),
  public.add_club_member(uuid, text, text),
  public.is_workspace_member(uuid) to authenticated;
